#pragma once
// The one maker of the library's page and menu models. The composition root makes it with the
// application state and the routes; a page asks it for its model by destination and declares a typed
// property of that model's type, so QML never holds the application state. Each model is given its
// typed inputs here (the store and settings through the application state, the playback facade, the
// routes, the destination's id) and belongs to the object that asked (the page), going with it.
// Main thread.

#include "Sorvel/library/albums/AlbumMenuModel.h"
#include "Sorvel/library/collections/CreateFormController.h"
#include "Sorvel/library/home/HomeSections.h"
#include "Sorvel/shell/ActiveView.h"
#include "Sorvel/shell/WindowState.h"
#include "Sorvel/tracks/PlaylistItemsTableModel.h"
#include "Sorvel/tracks/PlaylistPickerModel.h"
#include "Sorvel/tracks/SearchSuggestionsModel.h"
#include "Sorvel/tracks/TrackDetailsModel.h"
#include "Sorvel/tracks/TrackListModel.h"
#include "Sorvel/tracks/SongMenuModel.h"
#include "Sorvel/tracks/SongsTableModel.h"
#include "Sorvel/tracks/TrackMenuModel.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorvel::session {
class AppState;
}
namespace sorvel::shell {
class RouteManager;
}
namespace sorvel::library {

class PageModels : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the app")
public:
    PageModels(session::AppState& appState, shell::RouteManager& routes, shell::WindowState& windowState, QObject* parent = nullptr);

    /// The window's sheets and panes, for the content links that close the sheets first.
    shell::WindowState* windowState() const { return &m_windowState; }
    /// Home's random album drawn from a generator seeded with `seed` (the same pick on each run); none:
    /// the system's generator.
    void setRandomAlbumSeed(std::optional<quint32> seed) { m_randomAlbumSeed = seed; }

    /// The model of `view`'s page, owned by `owner`: HomeScreen (Home), LibraryPageModel, ArtistsScreenModel,
    /// AlbumsScreenModel, SongsScreenModel (Songs; Favorite songs with `favorites` set), PlaylistsScreenModel,
    /// CollectionsScreenModel, GenresScreenModel, DownloadsModel, ArtistPageModel, PlaylistPageModel,
    /// GenrePageModel, AlbumPageModel, FavoriteAlbumsPageModel, CollectionPageModel; each carrying the
    /// destination's id. Asked again for the same owner, the model made before goes.
    Q_INVOKABLE QObject* pageModel(const sorvel::shell::ActiveView& view, QObject* owner);

    /// The song table of the Songs (or, with `favoritesOnly`, Favorite songs) page, owned by `owner`.
    Q_INVOKABLE sorvel::tracks::SongsTableModel* songsTable(bool favoritesOnly, QObject* owner);
    /// The menus of an album tile, a track row and a song table's row, owned by `owner`.
    Q_INVOKABLE sorvel::library::AlbumMenuModel* albumMenu(QObject* owner);
    Q_INVOKABLE sorvel::tracks::TrackMenuModel* trackMenu(QObject* owner);
    Q_INVOKABLE sorvel::tracks::SongMenuModel* songMenu(QObject* owner);
    /// The lists inside pages, owned by `owner`: Home's sections (a refresh of Home asks again), a
    /// track list (its source set by the page), a playlist's entries and the search suggestions.
    Q_INVOKABLE sorvel::library::home::HomeSections* homeSections(QObject* owner);
    Q_INVOKABLE sorvel::tracks::TrackListModel* trackList(QObject* owner);
    Q_INVOKABLE sorvel::tracks::PlaylistItemsTableModel* playlistItems(const QString& playlistId, QObject* owner);
    Q_INVOKABLE sorvel::tracks::SearchSuggestionsModel* searchSuggestions(QObject* owner);
    /// The window's sheets, owned by `owner` (the sheet): a new collection or playlist, a track's
    /// details, and the playlists a track can be added to.
    Q_INVOKABLE sorvel::library::CreateFormController* createForm(sorvel::library::CreateFormController::Kind kind, QObject* owner);
    Q_INVOKABLE sorvel::tracks::TrackDetailsModel* trackDetails(QObject* owner);
    Q_INVOKABLE sorvel::tracks::PlaylistPickerModel* playlistPicker(QObject* owner);

private:
    QObject* make(const shell::ActiveView& view, QObject* owner);

    session::AppState& m_appState;
    shell::RouteManager& m_routes;
    shell::WindowState& m_windowState;
    std::optional<quint32> m_randomAlbumSeed;
};

} // namespace sorvel::library
