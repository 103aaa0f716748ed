// The page models' maker without a window: each destination gives its page's model type, carrying the
// destination's id, owned by the page that asked; a second ask for the same page replaces the first.
// And the window's typed state object follows the application state's flags both ways.

#include "Sorvel/library/AlbumPageModel.h"
#include "Sorvel/library/GenrePageModel.h"
#include "Sorvel/library/PageModels.h"
#include "Sorvel/library/SongsScreenModel.h"
#include "Sorvel/library/albums/AlbumMenuModel.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/shell/RouteManager.h"
#include "Sorvel/shell/WindowState.h"
#include "Sorvel/tracks/SongMenuModel.h"
#include "Sorvel/tracks/SongsTableModel.h"
#include "Sorvel/tracks/TrackMenuModel.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <optional>

using namespace sorvel;
using shell::ActiveView;
namespace Destination = shell::Destination;

namespace {

class PageModels_ : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        persistence = std::make_unique<model::PersistenceManager>(dir.filePath(QStringLiteral("store.sqlite")));
        settings = std::make_unique<model::Settings>(dir.filePath(QStringLiteral("settings.conf")));
        session::AppStateEnvironment environment;
        // The environment takes plain pointers: the fixture keeps owning the store and the
        // settings, which have to outlive the application state made from them.
        environment.session.persistence = persistence.get();
        environment.session.settings = settings.get();
        environment.keychainService = QStringLiteral("dev.vanto.Sorvel.tests.unused");
        app = std::make_unique<session::AppState>(environment);
        window = std::make_unique<shell::WindowState>(*app);
        models = std::make_unique<library::PageModels>(*app, routes, *window);
    }

    // Members are destroyed in reverse order of declaration, and each one here uses only those
    // above it: the page goes first with the models it owns, then the maker, the window state, the
    // routes, the application state, the settings, the store and last the temporary folder. Keep
    // to that order when adding one.
    QTemporaryDir dir;
    std::unique_ptr<model::PersistenceManager> persistence;
    std::unique_ptr<model::Settings> settings;
    std::unique_ptr<session::AppState> app;
    shell::RouteManager routes;
    std::unique_ptr<shell::WindowState> window;
    std::unique_ptr<library::PageModels> models;
    QObject page;
};

} // namespace

TEST_F(PageModels_, EachDestinationGivesItsPageModelWithItsId)
{
    // `type` is the class name with its namespaces, as the meta-object gives it, so a case needs
    // only the name and not the model's header.
    struct Case {
        ActiveView view;
        const char* type;
        const char* idProperty; // nullptr: the page has no id of its own
        QVariant id;
    };
    // Songs and FavoriteTracks give the same class and differ only in `favorites`, false for one
    // and true for the other, which is why those two cases carry a flag where others carry an id.
    const std::vector<Case> cases{
        {ActiveView::of(Destination::Home), "sorvel::library::home::HomeScreen", nullptr, {}},
        {ActiveView::of(Destination::Library), "sorvel::library::LibraryPageModel", nullptr, {}},
        {ActiveView::of(Destination::Artists), "sorvel::library::ArtistsScreenModel", nullptr, {}},
        {ActiveView::of(Destination::Albums), "sorvel::library::AlbumsScreenModel", nullptr, {}},
        {ActiveView::of(Destination::Songs), "sorvel::library::SongsScreenModel", "favorites", false},
        {ActiveView::of(Destination::FavoriteTracks), "sorvel::library::SongsScreenModel", "favorites", true},
        {ActiveView::of(Destination::Playlists), "sorvel::library::PlaylistsScreenModel", nullptr, {}},
        {ActiveView::of(Destination::Collections), "sorvel::library::CollectionsScreenModel", nullptr, {}},
        {ActiveView::of(Destination::Genres), "sorvel::library::GenresScreenModel", nullptr, {}},
        {ActiveView::of(Destination::Downloads), "sorvel::library::downloads::DownloadsModel", nullptr, {}},
        {ActiveView::of(Destination::FavoriteAlbums), "sorvel::library::FavoriteAlbumsPageModel", nullptr, {}},
        {ActiveView::artist(QStringLiteral("ar1")), "sorvel::library::ArtistPageModel", "artistId", QStringLiteral("ar1")},
        {ActiveView::playlist(QStringLiteral("pl1")), "sorvel::library::PlaylistPageModel", "playlistId", QStringLiteral("pl1")},
        {ActiveView::genre(QStringLiteral("Jazz")), "sorvel::library::GenrePageModel", "name", QStringLiteral("Jazz")},
        {ActiveView::album(QStringLiteral("ar1"), QStringLiteral("al1"), std::nullopt), "sorvel::library::AlbumPageModel", "albumId",
         QStringLiteral("al1")},
        {ActiveView::collection(QStringLiteral("co1")), "sorvel::library::CollectionPageModel", "collectionId", QStringLiteral("co1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // A new owner for each case: the lookup by name below can find only this case's model, and
        // the model is deleted with its owner at the end of the turn.
        QObject owner;
        QObject* model = models->pageModel(c.view, &owner);
        ASSERT_NE(model, nullptr);
        EXPECT_STREQ(model->metaObject()->className(), c.type);
        EXPECT_EQ(model->parent(), &owner);
        // `findChild` matches the object name, so this pins the name a page model gets: the view's
        // kind name followed by `PageModel`.
        EXPECT_EQ(owner.findChild<QObject*>(c.view.kindName() + QStringLiteral("PageModel")), model);
        if (c.idProperty) {
            EXPECT_EQ(model->property(c.idProperty), c.id);
        }
    }
    // The album page also knows the album artist the destination carries.
    QObject owner;
    // The cast gives null for any other class, so the assert below also checks the type.
    auto* album = qobject_cast<library::AlbumPageModel*>(
        models->pageModel(ActiveView::album(QStringLiteral("ar1"), QStringLiteral("al1"), std::nullopt), &owner));
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->artistIdValue(), QVariant{QStringLiteral("ar1")});
    EXPECT_EQ(album->routes(), &routes);
}

TEST_F(PageModels_, AnotherDestinationForTheSamePageReplacesItsModel)
{
    // A `QPointer` turns null when its object is destroyed, so the checks below can ask about
    // objects that may be gone; a plain pointer would dangle.
    QPointer<QObject> first = models->pageModel(ActiveView::genre(QStringLiteral("Jazz")), &page);
    QPointer<QObject> menu = models->songMenu(&page);
    QObject* second = models->pageModel(ActiveView::genre(QStringLiteral("Blues")), &page);
    // A deferred delete waits for an event loop and none runs in this test, so pending deletes are
    // sent here by hand before the pointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(menu.isNull()); // not a page model: it stays with the page
    EXPECT_EQ(second->property("name"), QVariant{QStringLiteral("Blues")});
}

TEST_F(PageModels_, TheTableAndMenusBelongToTheirOwner)
{
    auto* songs = models->songsTable(true, &page);
    EXPECT_TRUE(songs->favoritesOnly());
    EXPECT_EQ(songs->parent(), &page);
    // The checks after the loop reach into this list by position: 3 is the home sections, 5 the
    // playlist items and 7 the create form. Add new entries at the end, or move those numbers with
    // them.
    const std::vector<QObject*> made{
        models->albumMenu(&page),         models->trackMenu(&page),
        models->songMenu(&page),          models->homeSections(&page),
        models->trackList(&page),         models->playlistItems(QStringLiteral("pl1"), &page),
        models->searchSuggestions(&page), models->createForm(library::CreateFormController::Kind::Playlist, &page),
        models->trackDetails(&page),      models->playlistPicker(&page)};
    for (QObject* object : made) {
        SCOPED_TRACE(object->metaObject()->className());
        EXPECT_EQ(object->parent(), &page);
    }
    // Home's sections are built at once over the store, as QML builds them.
    EXPECT_TRUE(qobject_cast<library::home::HomeSections*>(made[3])->ready());
    EXPECT_EQ(made[5]->property("playlistId"), QVariant{QStringLiteral("pl1")});
    EXPECT_EQ(qobject_cast<library::CreateFormController*>(made[7])->kind(), library::CreateFormController::Kind::Playlist);
}

TEST_F(PageModels_, TheWindowStateFollowsTheAppStateBothWays)
{
    shell::WindowState& state = *models->windowState();
    EXPECT_FALSE(state.signedIn());
    EXPECT_EQ(state.syncTypeJson(), QString{});

    // One change gives one signal, whichever side makes it: the toggle through the window state
    // counts 1, and the write through the application state brings it to 2. A higher count would
    // mean that a change is signalled twice.
    QSignalSpy upNext{&state, &shell::WindowState::showUpNextInspectorChanged};
    state.toggleUpNextInspector();
    EXPECT_TRUE(app->showUpNextInspector());
    EXPECT_EQ(upNext.count(), 1);
    app->setShowUpNextInspector(false);
    EXPECT_FALSE(state.showUpNextInspector());
    EXPECT_EQ(upNext.count(), 2);

    // Here the directions are turned round: the application state sets the text and the window
    // state clears it, two changes and so two signals.
    QSignalSpy alert{&state, &shell::WindowState::alertTextChanged};
    app->setAlertText(QStringLiteral("Could not add to collection: gone."));
    EXPECT_EQ(state.alertText(), QStringLiteral("Could not add to collection: gone."));
    state.setAlertText({});
    EXPECT_EQ(app->alertText(), QString{});
    EXPECT_EQ(alert.count(), 2);

    // A content link closes the settings and now-playing sheets before it navigates.
    state.setShowSettingsSheet(true);
    // Both sheets are opened through the window state and seen in the application state first, so
    // that the closing below has something to close.
    state.setShowNowPlayingSheet(true);
    EXPECT_TRUE(app->showSettingsSheet() && app->showNowPlayingSheet());
    state.closeNavigationSheets();
    EXPECT_FALSE(state.showSettingsSheet() || state.showNowPlayingSheet());

    // A track's sheet is opened with its record and shows its id; the window closes it by writing "".
    model::Track track;
    track.id = QStringLiteral("t1");
    // Lets both track sheets run through one sequence. `open` and `isOpen` go to the application
    // state, which takes the whole track record; `shownId` and `write` go to the window state,
    // which deals with these sheets by id.
    struct Sheet {
        const char* name;
        std::function<void(std::optional<model::Track>)> open;
        std::function<bool()> isOpen;
        std::function<QString()> shownId;
        std::function<void(const QString&)> write;
    };
    const Sheet sheets[] = {
        {"add to playlist", [&](auto t) { app->setShowAddToPlaylistSheetForTrack(std::move(t)); },
         [&] { return app->showAddToPlaylistSheetForTrack().has_value(); }, [&] { return state.addToPlaylistSheetTrackId(); },
         [&](const QString& id) { state.setAddToPlaylistSheetTrackId(id); }},
        {"details", [&](auto t) { app->setShowTrackInfoSheet(std::move(t)); }, [&] { return app->showTrackInfoSheet().has_value(); },
         [&] { return state.trackInfoSheetTrackId(); }, [&](const QString& id) { state.setTrackInfoSheetTrackId(id); }},
    };
    for (const Sheet& sheet : sheets) {
        SCOPED_TRACE(sheet.name);
        sheet.open(track);
        EXPECT_EQ(sheet.shownId(), QStringLiteral("t1"));
        // With the sheet open for t1, writing t2 leaves it open; only the empty id written next
        // closes it, and then the shown id is empty too.
        sheet.write(QStringLiteral("t2"));
        EXPECT_TRUE(sheet.isOpen()) << "only closing is taken from the window";
        sheet.write({});
        EXPECT_FALSE(sheet.isOpen());
        EXPECT_EQ(sheet.shownId(), QString{});
    }

    // The sign-in page forgets the stored sync step.
    settings->setValue(model::keys::syncType, std::optional<model::SyncType>{model::SyncType{}});
    ASSERT_TRUE(settings->value(model::keys::syncType).has_value());
    state.clearSyncType();
    EXPECT_FALSE(settings->value(model::keys::syncType).has_value());

    QSignalSpy search{&state, &shell::WindowState::searchRequested};
    // The signal is raised on the application state itself; the window state has to pass it on
    // once, with the text unchanged.
    emit app->searchRequested(QStringLiteral("blue"));
    ASSERT_EQ(search.count(), 1);
    EXPECT_EQ(search.at(0).at(0), QVariant{QStringLiteral("blue")});
}
