// The stream cache: a finished stream is verified by decoding it and copied in under
// root/<host>/<itemId>.<ext>, atomically, never replacing a file already there. Nothing else purges
// this folder, so the cache keeps itself under its size limit: the copies used least recently (by
// modification time, renewed at each use) go first, also when a stream file meets a full disk.

#include "SorvelPlayer/SorvelPlayer.h"

#include "SorvelPlayer/FallbackSource.h"

#include "SorvelLog/Log.h"

#ifdef SORVEL_PLAYER_WITH_AUDIO
#include "DataReader/StreamServices.h"
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvel::player {

namespace {

// Server ids are hex; anything that could leave the folder or hide a file is refused.
bool isSafeFileName(const QString& name)
{
    if (name.isEmpty() || name.size() > 200 || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name) {
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('_')
                        || c == QLatin1Char('.');
        if (!ok)
            return false;
    }
    return true;
}

bool isInside(const QString& path, const QString& folder)
{
    const QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + QLatin1Char('/');
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(f);
}

struct CacheFile {
    QString path;
    std::int64_t size = 0;
    std::int64_t usedAt = 0; // modification time, in nanoseconds
};

QStringList hostFolders(const QString& root)
{
    QStringList out;
    for (const QFileInfo& host : QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!host.isSymLink())
            out << host.absoluteFilePath();
    }
    return out;
}

// The cached copies: the visible regular files of the host folders.
std::vector<CacheFile> listCache(const QString& root)
{
    std::vector<CacheFile> out;
    for (const QString& folder : hostFolders(root)) {
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::System)) {
            const QString path = folder + QLatin1Char('/') + name;
            struct stat st {};
            if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            out.push_back({path, std::int64_t(st.st_size), std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
        }
    }
    return out;
}

// On the disk before it is given a name in the cache: a crash then never leaves a copy that is cut short.
bool syncToDisk(const QString& path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

void SorvelPlayer::startCacheUpkeep()
{
    if (!m_cacheDirectory || m_cacheDirectory->isEmpty())
        return;
#ifdef SORVEL_PLAYER_WITH_AUDIO
    m_reclaimerToken = m_options.streams->folder.addReclaimer([this](std::int64_t wanted) { return reclaimCacheSpace(wanted); });
#endif
    sweepCache(); // before this player stages a copy of its own
    m_cacheQueue->post([this] { trimCache({}); });
}

void SorvelPlayer::stopCacheUpkeep()
{
#ifdef SORVEL_PLAYER_WITH_AUDIO
    if (m_reclaimerToken)
        m_options.streams->folder.removeReclaimer(std::exchange(m_reclaimerToken, 0));
#endif
}

// Staging copies are hidden files of the host folders; one still there at start is left from a run that
// ended before it could move it in.
void SorvelPlayer::sweepCache()
{
    for (const QString& folder : hostFolders(*m_cacheDirectory)) {
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (name.startsWith(QLatin1Char('.')) && QFile::remove(folder + QLatin1Char('/') + name))
                SLOG(m_log, info, "removed a staging copy left in the stream cache", {{"file", name.toStdString()}});
        }
    }
}

void SorvelPlayer::markCacheFileUsed(const QString& path) { ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0); }

std::int64_t SorvelPlayer::cacheSize() const
{
    if (!m_cacheDirectory || m_cacheDirectory->isEmpty())
        return 0;
    std::int64_t total = 0;
    for (const auto& f : listCache(*m_cacheDirectory))
        total += f.size;
    return total;
}

std::int64_t SorvelPlayer::evictCache(std::int64_t limit, const QString& keep)
{
    std::lock_guard lock{m_evictionMutex};
    auto files = listCache(*m_cacheDirectory);
    std::int64_t total = 0;
    for (const auto& f : files)
        total += f.size;
    std::sort(files.begin(), files.end(),
              [](const CacheFile& a, const CacheFile& b) { return a.usedAt != b.usedAt ? a.usedAt < b.usedAt : a.path < b.path; });
    std::int64_t freed = 0;
    for (const auto& f : files) {
        if (total - freed <= limit)
            break;
        if (f.path == keep || !QFile::remove(f.path))
            continue;
        freed += f.size;
        SLOG(m_log, info, "dropped a cached copy used least recently",
             {{"file", QFileInfo(f.path).fileName().toStdString()}, {"bytes", std::to_string(f.size)}});
    }
    return freed;
}

void SorvelPlayer::trimCache(const QString& keep) { evictCache(m_options.cacheSizeLimit, keep); }

std::int64_t SorvelPlayer::reclaimCacheSpace(std::int64_t wanted)
{
    if (!m_cacheDirectory || m_cacheDirectory->isEmpty() || wanted <= 0)
        return 0;
    return evictCache(std::max<std::int64_t>(0, cacheSize() - wanted), {});
}

std::optional<QString> SorvelPlayer::cacheDestination(const QString& itemId, const QUrl& remoteUrl, const QString& pathExtension) const
{
    if (!m_cacheDirectory || m_cacheDirectory->isEmpty())
        return std::nullopt;
    QString host = remoteUrl.host(QUrl::FullyEncoded);
    if (host.isEmpty())
        return std::nullopt;
    host.replace(QLatin1Char('.'), QLatin1Char('_')).replace(QLatin1Char(':'), QLatin1Char('_'));
    host.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    if (!isSafeFileName(host) || !isSafeFileName(itemId) || !isSafeFileName(pathExtension)) {
        SLOG(m_log, warn, "cacheDestination: unsafe item id, host or extension, not cached", {{"itemId", itemId.toStdString()}});
        return std::nullopt;
    }
    const QString folder = *m_cacheDirectory + QLatin1Char('/') + host;
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + itemId + QLatin1Char('.') + pathExtension;
    if (!isInside(path, *m_cacheDirectory))
        return std::nullopt;
    return path;
}

void SorvelPlayer::didCompleteRemoteDownload(const QString& itemId, const QUrl& fileUrl, const QUrl& remoteUrl)
{
    const QString file = fileUrl.toLocalFile();
    SLOG(m_log, debug,
         "didCompleteRemoteDownload itemId=" + itemId.toStdString() + " fileURL=" + QFileInfo(file).fileName().toStdString()
             + " remoteURL=" + remoteUrl.path(QUrl::FullyEncoded).toStdString(),
         {});
    const auto metadata = m_delegate.sorvelPlayerItemMetadata(itemId);
    if (!metadata)
        return;
    const auto destination = cacheDestination(itemId, remoteUrl, QFileInfo(file).suffix());
    if (!destination) {
        SLOG(m_log, warn,
             "sorvelPlayerDidCompleteRemoteDownload itemId=" + itemId.toStdString()
                 + ": could not build cache destination, skipping cache",
             {});
        return;
    }
    const std::int64_t size = QFileInfo(file).size();
    if (size > m_options.cacheSizeLimit) {
        SLOG(m_log, info,
             "sorvelPlayerDidCompleteRemoteDownload itemId=" + itemId.toStdString()
                 + ": larger than the cache may hold, skipping cache",
             {{"bytes", std::to_string(size)}});
        return;
    }
    // The stream's file goes when its source does: keep a hard link of our own (same name in the cache folder,
    // hidden, so it is never taken for a cached file), and work on that in the background. A copy that finds
    // the disk full makes room once.
    const QString staged = QFileInfo(*destination).absolutePath() + QStringLiteral("/.")
                           + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('.') + QFileInfo(file).suffix();
    const auto keep = [&] {
        return ::link(QFile::encodeName(file).constData(), QFile::encodeName(staged).constData()) == 0 || QFile::copy(file, staged)
               || (QFile::remove(staged), false);
    };
    if (!keep() && !(reclaimCacheSpace(size) > 0 && keep())) {
        SLOG(m_log, error,
             "sorvelPlayerDidCompleteRemoteDownload item.id=" + itemId.toStdString()
                 + ": Cache file verification failed: could not keep the downloaded file",
             {});
        return;
    }
    const double expected = metadata->duration;
    const QString dest = *destination;
    m_cacheQueue->post([this, itemId, staged, dest, expected] {
        const std::string prefix = "sorvelPlayerDidCompleteRemoteDownload itemId=" + itemId.toStdString();
        try {
            verifyCacheFile(staged, itemId, expected);
            if (QFile::exists(dest)) {
                SLOG(m_log, info, prefix + ": Found duplicate file at destination, ignoring...", {});
                QFile::remove(staged);
                return;
            }
            if (!syncToDisk(staged, false))
                throw std::runtime_error(std::string("could not write the copy to disk: ") + std::strerror(errno));
            // link() creates the name only when it is free and never leaves a partial file behind.
            if (::link(QFile::encodeName(staged).constData(), QFile::encodeName(dest).constData()) != 0)
                throw std::runtime_error(std::string("could not copy into the cache: ") + std::strerror(errno));
            QFile::remove(staged);
            syncToDisk(QFileInfo(dest).absolutePath(), true);
            SLOG(m_log, info, prefix + ": Successfully copied into the cache", {});
            trimCache(dest);
        } catch (const std::exception& e) {
            SLOG(m_log, error,
                 "sorvelPlayerDidCompleteRemoteDownload item.id=" + itemId.toStdString()
                     + ": Cache file verification failed: " + e.what(),
                 {});
            QFile::remove(staged);
        }
    });
}

void SorvelPlayer::verifyCacheFile(const QString& filePath, const QString& itemId, double expectedDuration)
{
    const auto format = formatFromRaw(QFileInfo(filePath).suffix());
    if (!format)
        return; // not a format we decode: nothing to check
    double actual = 0;
    try {
        auto source = m_options.sourceFactory(itemId, QUrl::fromLocalFile(filePath), std::nullopt, *format, *this);
        while (auto b = source->nextBuffer())
            actual += b->duration();
    } catch (const std::exception& e) {
        throw VerificationError(VerificationError::Kind::FailedToRead, std::string("failedToRead(") + e.what() + ")");
    }
    const double tolerance = durationTolerance(expectedDuration);
    if (actual < expectedDuration - tolerance || actual > expectedDuration + tolerance)
        throw VerificationError(VerificationError::Kind::InvalidDuration,
                                "invalidDuration(expected: " + std::to_string(expectedDuration) + ", actual: " + std::to_string(actual)
                                    + ")",
                                expectedDuration, actual);
}

void SorvelPlayer::waitForCacheTasks() { m_cacheQueue->drain(); }

} // namespace sorvel::player
