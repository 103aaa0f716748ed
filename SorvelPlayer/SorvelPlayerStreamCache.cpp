// The stream cache: a finished stream is verified by decoding it and copied in under
// root/<host>/<itemId>.<ext>, atomically, never replacing a file already there.

#include "SorvelPlayer/SorvelPlayer.h"

#include "SorvelLog/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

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

} // namespace

std::optional<QString> SorvelPlayer::cacheDestination(const QString& itemId, const QUrl& remoteUrl,
                                                      const QString& pathExtension) const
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
    SLOG(m_log, debug, "didCompleteRemoteDownload itemId=" + itemId.toStdString() + " fileURL=" + QFileInfo(file).fileName().toStdString()
             + " remoteURL=" + remoteUrl.path(QUrl::FullyEncoded).toStdString(), {});
    const auto metadata = m_delegate.sorvelPlayerItemMetadata(itemId);
    if (!metadata)
        return;
    const auto destination = cacheDestination(itemId, remoteUrl, QFileInfo(file).suffix());
    if (!destination) {
        SLOG(m_log, warn, "sorvelPlayerDidCompleteRemoteDownload itemId=" + itemId.toStdString()
                 + ": could not build cache destination, skipping cache", {});
        return;
    }
    // The stream's file goes when its source does: keep a hard link of our own (same name in the cache folder,
    // hidden, so it is never taken for a cached file), and work on that in the background.
    const QString staged = QFileInfo(*destination).absolutePath() + QStringLiteral("/.")
        + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('.') + QFileInfo(file).suffix();
    if (::link(QFile::encodeName(file).constData(), QFile::encodeName(staged).constData()) != 0
        && !QFile::copy(file, staged)) {
        SLOG(m_log, error, "sorvelPlayerDidCompleteRemoteDownload item.id=" + itemId.toStdString()
                 + ": Cache file verification failed: could not keep the downloaded file", {});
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
            // link() creates the name only when it is free and never leaves a partial file behind.
            if (::link(QFile::encodeName(staged).constData(), QFile::encodeName(dest).constData()) != 0)
                throw std::runtime_error(std::string("could not copy into the cache: ") + std::strerror(errno));
            QFile::remove(staged);
            SLOG(m_log, info, prefix + ": Successfully copied into the cache", {});
        } catch (const std::exception& e) {
            SLOG(m_log, error, "sorvelPlayerDidCompleteRemoteDownload item.id=" + itemId.toStdString()
                     + ": Cache file verification failed: " + e.what(), {});
            QFile::remove(staged);
        }
    });
}

void SorvelPlayer::verifyCacheFile(const QString& filePath, const QString& itemId, double expectedDuration)
{
    const auto format = formatFromRaw(QFileInfo(filePath).suffix());
    if (!format)
        return;   // not a format we decode: nothing to check
    double actual = 0;
    try {
        auto source = m_options.sourceFactory(itemId, QUrl::fromLocalFile(filePath), std::nullopt, *format, *this);
        while (auto b = source->nextBuffer())
            actual += b->duration();
    } catch (const std::exception& e) {
        throw VerificationError(VerificationError::Kind::FailedToRead, std::string("failedToRead(") + e.what() + ")");
    }
    const double tolerance = std::max(1.0, expectedDuration * 0.01);
    if (actual < expectedDuration - tolerance || actual > expectedDuration + tolerance)
        throw VerificationError(VerificationError::Kind::InvalidDuration,
                                "invalidDuration(expected: " + std::to_string(expectedDuration) + ", actual: " + std::to_string(actual) + ")",
                                expectedDuration, actual);
}

void SorvelPlayer::waitForCacheTasks()
{
    m_cacheQueue->drain();
}

} // namespace sorvel::player
