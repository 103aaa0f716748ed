/*
 * Serves byte ranges of a regular file through one descriptor held open for the object's life. The
 * constructor fixes the length, and reads are trimmed to it before they allocate. Reads change no
 * member and pass their own file position, so overlapping calls do not disturb each other.
 */
#include "DataReader/LocalDataReader.h"

#include "DataReader/DataReaderErrors.h"

#include <QFile>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvel::audio {

namespace {
QString systemError(const char* what, const QString& path, int error)
{
    return QStringLiteral("%1 %2: %3").arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(error)));
}
} // namespace

LocalDataReader::LocalDataReader(const QString& path) : m_path(path)
{
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        throw IoError(systemError("cannot open", path, errno));
    struct stat st {};
    // A constructor that throws never gets its destructor run, so this branch has to close the
    // descriptor itself.
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = errno ? errno : EINVAL;
        ::close(m_fd);
        throw IoError(systemError("cannot read the size of", path, S_ISREG(st.st_mode) ? error : EINVAL));
    }
    m_size = std::uint64_t(st.st_size);
}

LocalDataReader::~LocalDataReader()
{
    if (m_fd >= 0)
        ::close(m_fd); // an error while closing a read-only file changes nothing
}

std::optional<QByteArray> LocalDataReader::read(std::uint64_t from, std::int64_t size)
{
    // The file is finished: its length at opening is where it ends. That also bounds what a read
    // allocates, whatever the caller asks for.
    if (from >= m_size)
        return std::nullopt;
    QByteArray bytes;
    // With a length of 1000, asking for 300 bytes from 900 allocates 100; a negative size counts
    // as 0.
    bytes.resize(qsizetype(std::min<std::uint64_t>(std::uint64_t(std::max<std::int64_t>(size, 0)), m_size - from)));
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::pread(m_fd, bytes.data() + filled, size_t(bytes.size() - filled), off_t(from + std::uint64_t(filled)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw IoError(systemError("cannot read", m_path, errno));
        }
        // The file has become shorter than it was at opening; what was read so far is kept.
        if (n == 0)
            break;
        filled += n;
    }
    // Keeps the end absent rather than empty. A request for 0 bytes inside the file still returns
    // an empty buffer.
    if (filled == 0 && size > 0)
        return std::nullopt;
    bytes.resize(filled);
    return bytes;
}

QString LocalDataReader::description() const { return QStringLiteral("LocalDataReader(%1)").arg(m_path); }

} // namespace sorvel::audio
