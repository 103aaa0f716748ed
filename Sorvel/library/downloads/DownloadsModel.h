#pragma once
// The Downloads screen: whether any download record exists (the list or the empty state), Play and
// Shuffle of the finished downloads, and what is marked for offline use in five groups, always in
// this order: the favourites entry (while "keepFavoritesDownloaded" is on), playlists (oldest mark
// first), artists and albums (newest mark first), tracks (newest in the library first). Artists,
// albums, tracks and the favourites' count are of the enabled libraries, read again when they change.
// The sizes are the records' stored ones, read again after every write to them.

#include "Sorvel/library/home/TileModels.h"
#include "Sorvel/playback/Playback.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace sorvel::session {
class AppState;
}
namespace sorvel::model {
class Settings;
}

namespace sorvel::library::downloads {

class DownloadsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by PageModels")
    Q_PROPERTY(bool ready READ ready NOTIFY built)
    /// At least one download record, whatever its status or its track's library.
    Q_PROPERTY(bool hasRecords READ hasRecords NOTIFY hasRecordsChanged)
    Q_PROPERTY(bool showFavorites READ showFavorites NOTIFY showFavoritesChanged)
    /// "Playlist · 3 tracks": every favourite track of the enabled libraries, downloaded or not.
    Q_PROPERTY(QString favoritesSubtitle READ favoritesSubtitle NOTIFY favoritesSubtitleChanged)
    Q_PROPERTY(sorvel::library::home::PlaylistTileModel* playlists READ playlists NOTIFY built)
    Q_PROPERTY(sorvel::library::home::ArtistRowModel* artists READ artists NOTIFY built)
    Q_PROPERTY(sorvel::library::home::AlbumTileModel* albums READ albums NOTIFY built)
    Q_PROPERTY(sorvel::library::home::TrackRowModel* tracks READ tracks NOTIFY built)
    /// Per track, album, album artist and playlist id: the size its finished downloads take ("4.2 MB"),
    /// or a track's state while it has no file yet ("Waiting to download", "Download failed").
    Q_PROPERTY(QVariantMap sizes READ sizes NOTIFY sizesChanged)
    /// Per track id, the raw status of its download record (pending, done, error), for the row's mark.
    Q_PROPERTY(QVariantMap statuses READ statuses NOTIFY sizesChanged)
    /// The same as `sizes` for the favourites entry: its favourite tracks' finished downloads, else
    /// "Waiting to download" while some are still to come, else the empty size.
    Q_PROPERTY(QString favoritesSizeText READ favoritesSizeText NOTIFY sizesChanged)
    /// "11 tracks · 84.2 MB on this computer": the finished downloads, whatever their library.
    Q_PROPERTY(QString storageText READ storageText NOTIFY sizesChanged)
    /// The playing track's id (empty while nothing plays), for the track rows' menu.
    Q_PROPERTY(QString currentTrackId READ currentTrackId NOTIFY currentTrackChanged)
public:
    /// Over `persistence` and `settings`; `appState` (none in tests) plays and tells the playing track.
    DownloadsModel(model::PersistenceManager& persistence, model::Settings& settings, session::AppState* appState,
                   QObject* parent = nullptr);
    ~DownloadsModel() override;

    bool ready() const { return m_records != nullptr; }

    bool hasRecords() const;
    bool showFavorites() const { return m_showFavorites; }
    QString favoritesSubtitle() const;
    home::PlaylistTileModel* playlists() const { return m_playlists.get(); }
    home::ArtistRowModel* artists() const { return m_artists.get(); }
    home::AlbumTileModel* albums() const { return m_albums.get(); }
    home::TrackRowModel* tracks() const { return m_tracks.get(); }
    QString currentTrackId() const { return m_mark.trackId; }
    QVariantMap sizes() const { return m_sizes; }
    QVariantMap statuses() const { return m_statuses; }
    QString storageText() const { return m_storageText; }
    QString favoritesSizeText() const { return m_favoritesSizeText; }

    /// Every finished download of the enabled libraries, newest in the library first.
    Q_INVOKABLE void play();
    Q_INVOKABLE void shuffle();
    /// The track of row `row` alone, with no source.
    Q_INVOKABLE void playTrack(int row);
    /// Removes the downloads of the artist, album or track of that group's row `row` (their files,
    /// records and marks); a failure is logged by the operation and shows nothing.
    Q_INVOKABLE void removeArtist(int row);
    Q_INVOKABLE void removeAlbum(int row);
    Q_INVOKABLE void removeTrack(int row);
    /// The favourite songs page.
    Q_INVOKABLE sorvel::shell::ActiveView favoritesDestination() const;

signals:
    void built();
    void hasRecordsChanged();
    void showFavoritesChanged();
    void favoritesSubtitleChanged();
    void currentTrackChanged();
    void sizesChanged();

private:
    void build(model::PersistenceManager& persistence, model::Settings& settings);
    void rescope();
    void readSizes();

    QPointer<session::AppState> m_appState;
    model::PersistenceManager* m_persistence = nullptr;
    model::Settings* m_settings = nullptr;
    bool m_showFavorites = false;
    std::unique_ptr<model::RecordListModel<model::TrackDownload>> m_records; // one row at most
    std::unique_ptr<model::RecordListModel<model::Track>> m_favorites;
    std::unique_ptr<home::PlaylistTileModel> m_playlists;
    std::unique_ptr<home::ArtistRowModel> m_artists;
    std::unique_ptr<home::AlbumTileModel> m_albums;
    std::unique_ptr<home::TrackRowModel> m_tracks;
    playback::ScopedConnections m_playing; // to the app state's playback
    playback::PlayingMark m_mark;
    QVariantMap m_sizes;
    QVariantMap m_statuses;
    QString m_storageText;
    QString m_favoritesSizeText;
};

} // namespace sorvel::library::downloads
