#pragma once
// The menu of a track list's row: details; download, remove or retry; play next and later (only while
// something plays); instant mix; add to the last playlist and to a playlist; favourite and ignore; and
// "Go to album" (playlist style) and "Go to album artist". Its entries follow the track as the store
// holds it when refresh() runs (the view calls it as the menu opens). "Go to" entries push on the
// current section's stack and leave the sheets alone.

#include "Sorvel/tracks/MenuEntries.h"

#include <QPointer>

#include <optional>

namespace sorvel::session {
class AppState;
}
namespace sorvel::shell {
class RouteManager;
}
namespace sorvel::model {
class Store;
struct Track;
} // namespace sorvel::model

namespace sorvel::tracks {

/// What the menu's entries depend on, read from the store and the app state.
struct TrackMenuState {
    QString trackId;
    bool trackFound = false;
    bool markedForDownload = false;
    std::optional<int> downloadStatus; // the record's stored status, when there is a record
    bool isFavorite = false;
    bool isIgnored = false;                                  // as the row shows it
    bool somethingPlays = false;                             // a current track exists
    std::optional<std::pair<QString, QString>> lastPlaylist; // (id, name)
    bool hasPlaylists = false;
    bool hasAlbum = false;
    QString albumId;
    QString albumName; // empty when the album has none
    bool albumHasArtist = false;
    QString artistId; // empty when the artist has none
    QString artistName;
    bool playlistStyle = false;
};

/// The entries for a state (pure, for tests and the model).
std::vector<MenuEntry> trackMenuEntries(const TrackMenuState& state);
/// The "Go to album" and "Go to album artist" links of a state, shown when their conditions hold.
MenuEntry goToAlbumEntry(const TrackMenuState& state);
MenuEntry goToArtistEntry(const TrackMenuState& state);
/// Fills the album and album-artist fields of `state` for `track` from the store. Throws StoreError.
void readAlbumLinks(model::Store& store, const model::Track& track, TrackMenuState& state);
/// Runs the link `name` ("goToAlbum", "goToArtist") of a state; gives whether `name` was one.
bool runGoTo(const QString& name, const TrackMenuState& state, shell::RouteManager* routes);

// The base named in full: QML's type registrar finds a base only by its qualified name.
class TrackMenuModel : public sorvel::tracks::MenuEntries {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString trackId READ trackId WRITE setTrackId NOTIFY trackIdChanged)
    Q_PROPERTY(QString currentTrackId READ currentTrackId WRITE setCurrentTrackId NOTIFY currentTrackIdChanged)
    Q_PROPERTY(bool playlistStyle MEMBER m_playlistStyle NOTIFY playlistStyleChanged)
    /// The row's ignored flag (the entry follows the row, which follows the store).
    Q_PROPERTY(bool isIgnored MEMBER m_isIgnored NOTIFY isIgnoredChanged)
public:
    explicit TrackMenuModel(QObject* parent = nullptr);

    /// What the entries act on and the "Go to" entries navigate with (PageModels sets both; without
    /// them the entries act on nothing).
    void setAppState(session::AppState* appState);
    void setRoutes(shell::RouteManager* routes);
    QString trackId() const { return m_trackId; }
    void setTrackId(const QString& id);
    QString currentTrackId() const { return m_currentTrackId; }
    void setCurrentTrackId(const QString& id);

    /// Reads the track, its download, album and artist and the playlists again and rebuilds the entries.
    Q_INVOKABLE void refresh();
    const TrackMenuState& state() const { return m_state; }

signals:
    void trackIdChanged();
    void currentTrackIdChanged();
    void playlistStyleChanged();
    void isIgnoredChanged();

protected:
    void run(const QString& name) override;

private:
    QPointer<session::AppState> m_appState;
    QPointer<shell::RouteManager> m_routes;
    QString m_trackId;
    QString m_currentTrackId;
    bool m_playlistStyle = false;
    bool m_isIgnored = false;
    TrackMenuState m_state;
};

} // namespace sorvel::tracks
