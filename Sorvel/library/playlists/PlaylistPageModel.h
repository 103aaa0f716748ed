#pragma once
// The playlist page: its title, and playing from an activated entry of its track list. The list plays
// the playlist's tracks in the playlist's order (entries whose track is gone left out, tracks of a
// disabled library kept) from the activated one, naming no source, so the history rows of that play
// name no playlist. Main thread.

#include "Sorvel/library/collections/CountedRecordModel.h"
#include "Sorvel/library/collections/ScreenSources.h"
#include "Sorvel/model/Entities.h"
#include "Sorvel/model/LiveQueryModel.h"

#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace sorvel::library {

class PlaylistPageModel : public ScreenSources {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString playlistId READ playlistId WRITE setPlaylistId NOTIFY playlistIdChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QUrl artworkSource READ artworkSource NOTIFY titleChanged)
    Q_PROPERTY(QString blurhash READ blurhash NOTIFY titleChanged)
    /// Without a picture of its own: the first covers of its entries, for the header's mosaic.
    Q_PROPERTY(QVariantList covers READ covers NOTIFY titleChanged)
    Q_PROPERTY(bool markedForDownload READ markedForDownload NOTIFY titleChanged)
public:
    /// Hands a list over to be played from a start index, with no source.
    using Player = std::function<void(const std::vector<model::Track>& tracks, int startIndex)>;

    explicit PlaylistPageModel(QObject* parent = nullptr);
    ~PlaylistPageModel() override;

    QString playlistId() const { return m_playlistId; }
    void setPlaylistId(const QString& id);
    /// The playlist's name ("Untitled playlist" without one); empty when no such playlist is stored.
    QString title() const;
    /// The playlist's own image (image://artwork/…) and its BlurHash; empty without a stored playlist or
    /// without an image of its own.
    QUrl artworkSource() const;
    QString blurhash() const;
    QVariantList covers() const;
    bool markedForDownload() const;
    /// "4 tracks · 12 minutes" for `trackCount` entries shown: the length of the stored entries.
    Q_INVOKABLE QString summary(int trackCount) const;
    /// Replaces the application state's play (tests).
    void setPlayer(Player player) { m_player = std::move(player); }

    /// The playlist's tracks as stored now, in the playlist's order, without entries whose track is gone.
    std::vector<model::Track> tracks() const;
    /// Plays tracks() from `position`, the activated row's place among them; `trackId` is that row's
    /// track. When the playlist changed in between, the start follows the track; a track that is no
    /// longer listed plays nothing.
    Q_INVOKABLE void play(int position, const QString& trackId);
    /// The header's Play and Shuffle: the whole playlist, from its first entry or shuffled.
    Q_INVOKABLE void playAll();
    Q_INVOKABLE void shuffle();
    /// Marks the playlist for download and fetches its tracks; nothing while it is marked.
    Q_INVOKABLE void download();

signals:
    void playlistIdChanged();
    void titleChanged();

protected:
    void rebuild() override;

private:
    QString m_playlistId;
    std::optional<model::Playlist> playlist() const;

    std::unique_ptr<CountedRecordModel<model::Playlist>> m_playlist;
    Player m_player;
};

} // namespace sorvel::library
