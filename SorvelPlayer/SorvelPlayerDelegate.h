#pragma once
// The contract between the player and its owner (the playback coordinator). Questions (1 to 5) are asked
// directly on the player's threads and must be answered without blocking on the delegate queue; notifications
// (6 to 19) arrive one at a time, in submission order, on the player's delegate queue.

#include "SorvelPlayer/Format.h"
#include "SorvelPlayer/PlayerTypes.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <exception>
#include <optional>

namespace sorvel::player {

struct LocalItemFile {
    QUrl url; // a file URL
    Format format;
};

struct StreamRequest {
    QNetworkRequest request; // must carry a URL; its host names the stream's cache folder
    Format format;
};

class SorvelPlayerDelegate {
public:
    virtual ~SorvelPlayerDelegate() = default;

    // Questions, asked directly from any of the player's threads.
    virtual std::optional<SorvelItemMetadata> sorvelPlayerItemMetadata(const QString& itemId) = 0;
    virtual bool sorvelPlayerItemIsFavorite(const QString& itemId) = 0;
    virtual std::optional<LocalItemFile> sorvelPlayerItemLocalUrl(const QString& itemId) = 0;
    virtual StreamRequest sorvelPlayerItemRemoteUrl(const QString& itemId) = 0;
    /// Encoded image bytes that decode (any format QImage reads), or none; the player hands them on as they are.
    virtual std::optional<QByteArray> sorvelPlayerItemArtwork(const QString& itemId) = 0;

    // Notifications, on the delegate queue.
    virtual void didPlayToEnd(const QString& /*itemId*/) {}
    virtual void didMarkAsPlayed(const QString& /*itemId*/) {}
    virtual void didBufferUntilEnd(const QString& /*itemId*/) {} // never sent by the player
    virtual void playbackDurationDidChange() {}                  // never sent by the player
    virtual void queueDidChange() {}
    /// `error` holds a SorvelPlayerError, or the decoder's or stream's own error; describeError() gives its text.
    virtual void didError(const std::exception_ptr& /*error*/) {}
    virtual void shuffleModeDidChange(ShuffleMode) {}
    virtual void repeatModeDidChange(RepeatMode) {}
    virtual void currentItemWillChange(const std::optional<QString>& /*itemId*/) {}
    virtual void currentItemDidChange(const std::optional<QString>& /*itemId*/) {}
    virtual void playbackStatusDidChange(PlaybackStatus) {}
    virtual void queueItemsDidChange() {}
    virtual void elapsedTimeDidChange(double /*seconds*/) {}
    /// The item's downloaded file could not be played to its end (it cannot be opened or decoded); the
    /// item was streamed instead.
    virtual void downloadedFileIsDamaged(const QString& /*itemId*/) {}
};

} // namespace sorvel::player
