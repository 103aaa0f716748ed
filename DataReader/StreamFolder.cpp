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

std::mutex g_mutex;
QString g_runFolder;   // this run's folder once made; its lock file stays open (and locked) until exit

QString baseFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/.streams");
}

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
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
        || (st.st_mode & 0077) != 0)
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

void removeLeftoversLocked(const QString& base)
{
    const QDir dir{base};
    const auto entries = dir.entryList({QStringLiteral("run-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& name : entries) {
        const QString folder = dir.filePath(name);
        if (folder == g_runFolder || !isLeftover(folder))
            continue;
        QDir(folder).removeRecursively();
        SLOG(sorvel::log::logger("DataReader.RemoteDataReader"), info, "removed stream files of an earlier run",
             {{"folder", name.toStdString()}});
    }
}

// Held around every reclaimer call, so a removal waits for a call in flight.
std::mutex g_reclaimMutex;
std::map<int, SpaceReclaimer> g_reclaimers;
int g_nextToken = 1;

} // namespace

int StreamFolder::addReclaimer(SpaceReclaimer reclaimer)
{
    std::lock_guard lock{g_reclaimMutex};
    const int token = g_nextToken++;
    g_reclaimers.emplace(token, std::move(reclaimer));
    return token;
}

void StreamFolder::removeReclaimer(int token)
{
    std::lock_guard lock{g_reclaimMutex};
    g_reclaimers.erase(token);
}

std::int64_t StreamFolder::reclaim(std::int64_t wanted)
{
    std::lock_guard lock{g_reclaimMutex};
    std::int64_t freed = 0;
    for (auto& [token, reclaimer] : g_reclaimers) {
        if (freed >= wanted)
            break;
        freed += reclaimer(wanted - freed);
    }
    return freed;
}

QString StreamFolder::path()
{
    std::lock_guard lock{g_mutex};
    if (!g_runFolder.isEmpty() && QFileInfo::exists(g_runFolder))
        return g_runFolder;
    const QString base = baseFolder();
    makePrivateFolder(base);
    QByteArray pattern = QFile::encodeName(base + QStringLiteral("/run-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        throw IoError(QStringLiteral("cannot create a stream folder in %1: %2").arg(base, errnoText()));
    const QString run = QFile::decodeName(pattern);
    const QByteArray lockPath = QFile::encodeName(run + QLatin1Char('/') + QLatin1String(kLockName));
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
        throw IoError(QStringLiteral("cannot lock the stream folder %1: %2").arg(run, errnoText()));
    // The descriptor stays open on purpose: the lock marks the folder as in use until the process ends.
    g_runFolder = run;
    removeLeftoversLocked(base);
    return g_runFolder;
}

void StreamFolder::removeLeftovers()
{
    std::lock_guard lock{g_mutex};
    const QString base = baseFolder();
    if (QFileInfo::exists(base))
        removeLeftoversLocked(base);
}

} // namespace sorvel::audio
