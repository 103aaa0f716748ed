#include "DataReader/StreamFolder.h"

#include "DataReader/DataReaderErrors.h"
#include "SorvelLog/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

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

// A run folder is left over when nobody holds its lock any more. Gives the descriptor that holds its lock
// now (the folder is removed under it, so a run that opened the lock file just before cannot take the
// folder over meanwhile), -1 for a folder in use, or -2 for a folder without a lock file old enough to go.
int leftoverLock(const QString& runFolder)
{
    const QByteArray lockPath = QFile::encodeName(runFolder + QLatin1Char('/') + QLatin1String(kLockName));
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        // Made but not locked yet by a starting run, or broken: give a starting run a minute.
        return QFileInfo(runFolder).lastModified().secsTo(QDateTime::currentDateTime()) > 60 ? -2 : -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return fd;
    ::close(fd);
    return -1;
}

// Whether the locked descriptor is still the file at `path`: a sweeper may have taken the lock between
// the file's creation and our flock() and removed the folder meanwhile.
bool stillLinked(int fd, const QByteArray& path)
{
    struct stat held {
    }, named{};
    return ::fstat(fd, &held) == 0 && held.st_nlink > 0 && ::stat(path.constData(), &named) == 0 && named.st_dev == held.st_dev
           && named.st_ino == held.st_ino;
}

} // namespace

StreamFolder::StreamFolder() = default;

StreamFolder::~StreamFolder()
{
    for (const Run& run : m_runs) {
        ::close(run.lockFd);
        QDir(run.folder).removeRecursively();
    }
}

void StreamFolder::removeLeftoversLocked(const QString& base)
{
    const QDir dir{base};
    const auto entries = dir.entryList({QStringLiteral("run-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& name : entries) {
        const QString folder = dir.filePath(name);
        if (std::any_of(m_runs.begin(), m_runs.end(), [&](const Run& run) { return run.folder == folder; }))
            continue;
        const int lock = leftoverLock(folder);
        if (lock == -1)
            continue;
        QDir(folder).removeRecursively();
        if (lock >= 0)
            ::close(lock);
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
    if (!m_runs.empty() && QFileInfo::exists(m_runs.back().folder))
        return m_runs.back().folder;
    const QString base = baseFolder();
    makePrivateFolder(base);
    // A sweeper that took the new lock file's lock first has removed the folder: make another.
    for (int attempt = 0; attempt < 3; ++attempt) {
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
        if (!stillLinked(fd, lockPath)) {
            ::close(fd);
            continue;
        }
        // The descriptor stays open on purpose: the lock marks the folder as in use while this object
        // lives. A folder made before that cannot be seen now (a disk mounted over the cache folder, say)
        // keeps its lock too: its files may still be in use, and it may come back.
        m_runs.push_back({run, fd});
        removeLeftoversLocked(base);
        return run;
    }
    throw IoError(QStringLiteral("cannot create a stream folder in %1: it was removed while it was made").arg(base));
}

void StreamFolder::removeLeftovers()
{
    std::lock_guard lock{m_mutex};
    const QString base = baseFolder();
    if (QFileInfo::exists(base))
        removeLeftoversLocked(base);
}

} // namespace sorvel::audio
