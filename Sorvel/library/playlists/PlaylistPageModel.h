#pragma once
// The playlist page: its title, and playing from an activated entry of its track list. The list plays
// the playlist's tracks in the playlist's order (entries whose track is gone left out, tracks of a
// disabled library kept) from the activated one, naming no source, so the history rows of that play
// name no playlist. Main thread.

#include "Sorvel/library/collections/ScreenSources.h"
#include "Sorvel/model/Entities.h"
#include "Sorvel/model/LiveQueryModel.h"

#include <QUrl>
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
public:
    /// Hands a list over to be played from a start index, with no source.
    using Player = std::function<void(const std::vector<model::Track>& tracks, int startIndex)>;

    explicit PlaylistPageModel(QObject* parent = nullptr);
    ~PlaylistPageModel() override;

    QString playlistId() const { return m_playlistId; }
    void setPlaylistId(const QString& id);
    /// The playlist's name ("Untitled playlist" without one); empty when no such playlist is stored.
    QString title() const;
    /// The playlist's image (image://artwork/…) and its BlurHash; empty without a stored playlist.
    QUrl artworkSource() const;
    QString blurhash() const;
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

signals:
    void playlistIdChanged();
    void titleChanged();

protected:
    void rebuild() override;

private:
    QString m_playlistId;
    std::unique_ptr<model::RecordListModel<model::Playlist>> m_playlist;
    Player m_player;
};

} // namespace sorvel::library
