/*
 * Creates the models behind the library's pages, menus, tables and sheets, and gives each its
 * owner and inputs. For a page, pageModel first deals with a model the owner already has, then
 * make picks the type by destination kind, and the result is marked so that the next request can
 * recognise it. Most creation runs through made, which sets the parent, then the inputs, then the
 * application state. The remaining methods keep no such mark and create a new model on each call.
 */
#include "Sorvel/library/PageModels.h"

#include "Sorvel/library/AlbumPageModel.h"
#include "Sorvel/library/GenrePageModel.h"
#include "Sorvel/library/LibraryPageModel.h"
#include "Sorvel/library/SongsScreenModel.h"
#include "Sorvel/library/albums/AlbumMenuModel.h"
#include "Sorvel/library/albums/AlbumsScreenModel.h"
#include "Sorvel/library/artists/ArtistPageModel.h"
#include "Sorvel/library/artists/ArtistsScreenModel.h"
#include "Sorvel/library/collections/AlbumSetPageModel.h"
#include "Sorvel/library/collections/CollectionsScreenModel.h"
#include "Sorvel/library/downloads/DownloadsModel.h"
#include "Sorvel/library/home/HomeSections.h"
#include "Sorvel/library/playlists/PlaylistPageModel.h"
#include "Sorvel/library/playlists/PlaylistsScreenModel.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/shell/RouteManager.h"
#include "Sorvel/tracks/SongMenuModel.h"
#include "Sorvel/tracks/SongsTableModel.h"
#include "Sorvel/tracks/TrackMenuModel.h"

#include <QQmlEngine>

namespace sorvel::library {

namespace {
// Marks the page model an owner was given, so that a second ask replaces it.
constexpr const char* kPageModelMark = "sorvelPageModel";
// The destination kind a page model was made for.
constexpr const char* kPageModelKind = "sorvelPageModelKind";

// Made in C++ and handed to QML: the owner's, never the JavaScript collector's.
template <typename T>
T* owned(T* model, QObject* owner)
{
    // With a null owner the model has no parent, and C++ ownership keeps the QML engine from
    // collecting it, so whoever asked must delete it.
    model->setParent(owner);
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    return model;
}

// Owned as above; the model takes its inputs first and the application state last: that builds its lists once.
template <typename T, typename Inputs>
T* made(T* model, QObject* owner, session::AppState& app, Inputs&& inputs)
{
    owned(model, owner);
    inputs(*model);
    // Swapping this with the inputs would cost an extra build: GenrePageModel::setName, for one,
    // rebuilds at once, and with the state already set it would query the store again.
    model->setAppState(&app);
    return model;
}

// For models that need no input ahead of the application state; the empty function keeps them on
// the same path as the others.
template <typename T>
T* made(T* model, QObject* owner, session::AppState& app)
{
    return made(model, owner, app, [](T&) {});
}
} // namespace

// The three objects are held by reference, so they must outlive this one.
PageModels::PageModels(session::AppState& appState, shell::RouteManager& routes, shell::WindowState& windowState, QObject* parent)
    : QObject{parent}
    , m_appState{appState}
    , m_routes{routes}
    , m_windowState{windowState}
{
}

QObject* PageModels::pageModel(const shell::ActiveView& view, QObject* owner)
{
    if (owner) {
        for (QObject* child : owner->children()) {
            // Other children of the owner, among them menus and tables made by this class, lack
            // the mark and are left alone.
            if (!child->property(kPageModelMark).toBool())
                continue;
            // A page shows one kind of destination for its life: for another kind the table makes
            // another page, and this one, already on its way out, keeps its own model until it goes.
            if (child->property(kPageModelKind).toInt() != view.kind())
                return child;
            // Deletion is deferred because deleting at once would change the child list being
            // walked, and because QML may still be bound to the old model until the new one is
            // returned.
            child->deleteLater();
        }
    }
    QObject* model = make(view, owner);
    if (model) {
        // These names become dynamic properties, so models of any QObject type can carry them
        // without sharing a base class for it.
        model->setProperty(kPageModelMark, true);
        model->setProperty(kPageModelKind, static_cast<int>(view.kind()));
        // Found by its page's destination ("artistPageModel", "genrePageModel").
        model->setObjectName(view.kindName() + QStringLiteral("PageModel"));
    }
    return model;
}

QObject* PageModels::make(const shell::ActiveView& view, QObject* owner)
{
    namespace Destination = shell::Destination;
    // T stays concrete so that the inputs can call the model's own setters, while the QObject*
    // result lets the cases of the switch share one return type.
    const auto with = [&]<typename T>(T* model, auto&& inputs) -> QObject* { return made(model, owner, m_appState, inputs); };
    const auto none = [](auto&) {};
    switch (view.kind()) {
    case Destination::Home: return made(new home::HomeScreen, owner, m_appState);
    case Destination::Downloads:
        // Takes its inputs through the constructor, so it only needs an owner and skips the
        // setAppState step.
        return owned(new downloads::DownloadsModel(m_appState.persistence(), m_appState.settings(), &m_appState), owner);
    case Destination::Library: return with(new LibraryPageModel, none);
    case Destination::Artists: return with(new ArtistsScreenModel, none);
    case Destination::Albums: return with(new AlbumsScreenModel, none);
    case Destination::Songs:
    case Destination::FavoriteTracks:
        // One model type serves both kinds, told apart by this flag. To pageModel they remain
        // different kinds, so an owner holding the Songs model gets that one back when it asks for
        // the favorites.
        return with(new SongsScreenModel, [&](SongsScreenModel& m) { m.setFavorites(view.kind() == Destination::FavoriteTracks); });
    case Destination::Playlists: return with(new PlaylistsScreenModel, none);
    case Destination::Collections: return with(new CollectionsScreenModel, none);
    case Destination::Genres: return with(new GenresScreenModel, none);
    case Destination::FavoriteAlbums: return with(new FavoriteAlbumsPageModel, none);
    case Destination::Artist: return with(new ArtistPageModel, [&](ArtistPageModel& m) { m.setArtistId(view.id()); });
    case Destination::Playlist: return with(new PlaylistPageModel, [&](PlaylistPageModel& m) { m.setPlaylistId(view.id()); });
    // A genre's destination carries the name as its id, which is the text GenrePageModel looks up.
    case Destination::Genre: return with(new GenrePageModel, [&](GenrePageModel& m) { m.setName(view.id()); });
    case Destination::Collection: return with(new CollectionPageModel, [&](CollectionPageModel& m) { m.setCollectionId(view.id()); });
    case Destination::Album:
        return with(new AlbumPageModel, [&](AlbumPageModel& m) {
            // All three values are in place before the application state arrives, so the page's
            // lists are first built with the album, artist and routes known.
            m.setRoutes(&m_routes);
            m.setAlbumId(view.id());
            m.setArtistIdValue(view.artistIdValue());
        });
    }
    // A kind without a case yields null, which pageModel passes on unmarked, so its caller must
    // expect it.
    return nullptr;
}

tracks::SongsTableModel* PageModels::songsTable(bool favoritesOnly, QObject* owner)
{
    // Asking again for the same owner adds a second table; the earlier one lives until the owner
    // goes, unless it is deleted first.
    return made(new tracks::SongsTableModel, owner, m_appState,
                [&](tracks::SongsTableModel& model) { model.setFavoritesOnly(favoritesOnly); });
}

AlbumMenuModel* PageModels::albumMenu(QObject* owner) { return made(new AlbumMenuModel, owner, m_appState); }

tracks::TrackMenuModel* PageModels::trackMenu(QObject* owner)
{
    auto* model = made(new tracks::TrackMenuModel, owner, m_appState);
    model->setRoutes(&m_routes);
    return model;
}

tracks::SongMenuModel* PageModels::songMenu(QObject* owner) { return made(new tracks::SongMenuModel, owner, m_appState); }

home::HomeSections* PageModels::homeSections(QObject* owner)
{
    // The test is whether a seed was set, so a seed of 0 counts. The generator is made anew on
    // each call, so with a seed a refresh of Home starts the same sequence over.
    auto generator = m_randomAlbumSeed ? home::RandomAlbum::seededGenerator(*m_randomAlbumSeed) : home::RandomAlbum::systemGenerator();
    return owned(new home::HomeSections(m_appState.persistence(), &m_appState, std::move(generator)), owner);
}

tracks::TrackListModel* PageModels::trackList(QObject* owner) { return made(new tracks::TrackListModel, owner, m_appState); }

tracks::PlaylistItemsTableModel* PageModels::playlistItems(const QString& playlistId, QObject* owner)
{
    return made(new tracks::PlaylistItemsTableModel, owner, m_appState,
                [&](tracks::PlaylistItemsTableModel& model) { model.setPlaylistId(playlistId); });
}

tracks::SearchSuggestionsModel* PageModels::searchSuggestions(QObject* owner)
{
    auto* model = made(new tracks::SearchSuggestionsModel, owner, m_appState);
    model->setRoutes(&m_routes);
    return model;
}

CreateFormController* PageModels::createForm(CreateFormController::Kind kind, QObject* owner)
{
    // The kind goes in ahead of the application state, so the form already knows what it creates
    // when the state reaches it.
    return made(new CreateFormController, owner, m_appState, [&](CreateFormController& form) { form.setKind(kind); });
}

tracks::TrackDetailsModel* PageModels::trackDetails(QObject* owner) { return made(new tracks::TrackDetailsModel, owner, m_appState); }

tracks::PlaylistPickerModel* PageModels::playlistPicker(QObject* owner)
{
    return made(new tracks::PlaylistPickerModel, owner, m_appState);
}

} // namespace sorvel::library
