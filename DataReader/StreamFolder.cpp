#include "DataReader/StreamFolder.h"

#include "DataReader/DataReaderErrors.h"
#include "SorvelLog/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvel::audio {

namespace {

constexpr const char* kLockName = "lock";

QString baseFolder() { return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/.streams"); }

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The base must be a real folder of ours that nobody else can enter: temporary stream files hold the
// user's music and must not be readable, or replaceable, by other users.
void makePrivateFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        throw IoError(QStringLiteral("cannot create the stream folder %1").arg(path));
    const QByteArray native = QFile::encodeName(path);
    if (::chmod(native.constData(), 0700) != 0)
        throw IoError(QStringLiteral("cannot restrict the stream folder %1: %2").arg(path, errnoText()));
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 0077) != 0)
        throw IoError(QStringLiteral("the stream folder %1 is not a private folder of this user").arg(path));
}

// A run folder is left over when nobody holds its lock any more.
bool isLeftover(const QString& runFolder)
{
    const QByteArray lockPath = QFile::encodeName(runFolder + QLatin1Char('/') + QLatin1String(kLockName));
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        // Made but not locked yet by a starting run, or broken: give a starting run a minute.
        return QFileInfo(runFolder).lastModified().secsTo(QDateTime::currentDateTime()) > 60;
    }
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

} // namespace

StreamFolder::StreamFolder() = default;

StreamFolder::~StreamFolder()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    if (!m_runFolder.isEmpty())
        QDir(m_runFolder).removeRecursively();
}

void StreamFolder::removeLeftoversLocked(const QString& base)
{
    const QDir dir{base};
    const auto entries = dir.entryList({QStringLiteral("run-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& name : entries) {
        const QString folder = dir.filePath(name);
        if (folder == m_runFolder || !isLeftover(folder))
            continue;
        QDir(folder).removeRecursively();
        SLOG(sorvel::log::logger("DataReader.RemoteDataReader"), info, "removed stream files of an earlier run",
             {{"folder", name.toStdString()}});
    }
}

int StreamFolder::addReclaimer(SpaceReclaimer reclaimer)
{
    std::lock_guard lock{m_reclaimMutex};
    const int token = m_nextToken++;
    m_reclaimers.emplace(token, std::move(reclaimer));
    return token;
}

void StreamFolder::removeReclaimer(int token)
{
    std::lock_guard lock{m_reclaimMutex};
    m_reclaimers.erase(token);
}

std::int64_t StreamFolder::reclaim(std::int64_t wanted)
{
    std::lock_guard lock{m_reclaimMutex};
    std::int64_t freed = 0;
    for (auto& [token, reclaimer] : m_reclaimers) {
        if (freed >= wanted)
            break;
        freed += reclaimer(wanted - freed);
    }
    return freed;
}

QString StreamFolder::path()
{
    std::lock_guard lock{m_mutex};
    if (!m_runFolder.isEmpty() && QFileInfo::exists(m_runFolder))
        return m_runFolder;
    const QString base = baseFolder();
    makePrivateFolder(base);
    QByteArray pattern = QFile::encodeName(base + QStringLiteral("/run-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        throw IoError(QStringLiteral("cannot create a stream folder in %1: %2").arg(base, errnoText()));
    const QString run = QFile::decodeName(pattern);
    const QByteArray lockPath = QFile::encodeName(run + QLatin1Char('/') + QLatin1String(kLockName));
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
        const QString reason = errnoText();
        if (fd >= 0)
            ::close(fd);
        throw IoError(QStringLiteral("cannot lock the stream folder %1: %2").arg(run, reason));
    }
    // The descriptor stays open on purpose: the lock marks the folder as in use while this object lives.
    if (m_lockFd >= 0)
        ::close(m_lockFd); // the folder made before was removed from outside: its lock goes with it
    m_lockFd = fd;
    m_runFolder = run;
    removeLeftoversLocked(base);
    return m_runFolder;
}

void StreamFolder::removeLeftovers()
{
    std::lock_guard lock{m_mutex};
    const QString base = baseFolder();
    if (QFileInfo::exists(base))
        removeLeftoversLocked(base);
}

} // namespace sorvel::audio
