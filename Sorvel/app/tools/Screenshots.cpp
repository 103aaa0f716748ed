// Renders screens of the real app over the demo library to PNG files, light and dark, at 1280 × 800:
// the sign-in pages, the first-sync screen, the main window (also while an album plays, with the
// up-next pane, also with a row's song menu), the focus ring on a grid cell, a track row and a slider,
// the lyrics window over the demo's Spanish song (also translated) and the settings panes.
// Usage: sorvel-screenshots [OUTPUT_FOLDER] (default: docs/screenshots of the source tree). Needs no
// display (it renders offscreen). Light or dark comes from a desktop portal stand-in on the session
// bus, so it runs on a private one:
// scripts/with-test-services.sh build/Sorvel/app/sorvel-screenshots

#include "Sorvel/app/AppRoot.h"
#include "Sorvel/app/tools/DemoRun.h"
#include "Sorvel/model/Locations.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/session/SyncStatusLabel.h"
#include "Sorvel/shell/FirstSyncController.h"
#include "Sorvel/shell/RouteManager.h"
#include "translations/Translations.h"
#include "Sorvel/shell/SidebarModel.h"
#include "Sorvel/tracks/SongsTableModel.h"
#include "Sorvel/tracks/TrackListModel.h"
#include "Sorvel/shell/IconTable.h"
#include "Sorvel/shell/ColorScheme.h"
#include "Sorvel/shell/tools/FakePortal.h"
#include "BlurhashImage/ArtworkSource.h"
#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/LibraryRequests.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/nowplaying/UpNextModel.h"
#include "Sorvel/nowplaying/LyricsController.h"
#include "Sorvel/playback/DownloadManager.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/SessionState.h"
#include "SorvelLog/Log.h"
#include "server-client/Client.h"

#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QIcon>
#include <QKeyEvent>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <cstdio>

using namespace sorvel;

namespace {

// Takes one theme's pictures in a single run of the app. The stages share one window, one session
// and one playback queue, so their order matters: a stage that resizes the window, pushes pages or
// opens a sheet puts that back for the next one, and those that start playback pause it again. A
// stage that returns false ends the run, while a picture that cannot be written is just reported.
class Shooter {
public:
    Shooter(QString folder, QUrl server) : m_folder{std::move(folder)}, m_server{std::move(server)} {}

    // Builds the app, signs in and runs the stages in order. The result is false as soon as one of
    // them fails: the stages after it are not run and no sign-out follows, but the pictures
    // written so far stay in the folder.
    bool shoot(const QString& theme)
    {
        // The order of these locals matters, because they are destroyed in reverse: the engine
        // goes first, then the root, and the settings and the persistence manager, which the
        // environment was made from, go last.
        model::PersistenceManager persistence{model::PersistenceManager::defaultPath()};
        model::Settings settings{model::Settings::defaultPath()};
        auto environment = session::AppStateEnvironment::standard(persistence, settings);
        // The environment is adjusted before the root is built from it. The stages need no sound:
        // they look at the playback status, the current track and the elapsed seconds, so a null
        // output serves as long as those still advance.
        environment.session.publishMpris = false;
        environment.session.audioOutput = QStringLiteral("null");
        environment.keychainService = QStringLiteral("dev.vanto.Sorvel.screenshots");
        // As scripts/run.sh starts it: the welcome page also offers the demo library.
        qputenv("SORVEL_DEMO_SERVER", m_server.toString().toUtf8());
        app::AppRoot::Options options{false};
        // The demo's Spanish song is shown translated into English.
        options.lyricsLanguage = QStringLiteral("en");
        // Home's random album is the same one in light and dark.
        options.randomAlbumSeed = 41;
        app::AppRoot root{environment, options};
        // Light or dark as the portal tells, the way a desktop sets it.
        auto* scheme = root.colorScheme();
        // Both halves of the condition are needed. For the light theme the second one compares
        // false with false, so it could hold for a scheme that is light for another reason than
        // the portal; asking for the portal as the source rules that out.
        if (!app::tools::waitUntil(scheme, SIGNAL(changed()), [&] {
                return scheme->source() == shell::ColorScheme::Source::Portal && scheme->dark() == (theme == QLatin1String("dark"));
            })) {
            std::fprintf(stderr, "the desktop portal's colour scheme did not arrive\n");
            return false;
        }
        QQmlApplicationEngine engine;
        if (!root.load(engine))
            return false;
        QQuickWindow* window = root.window();
        // The size the later stages count on. Those that go down to a width of 640 for a narrow
        // layout set it back before they return.
        window->resize(1280, 800);
        root.setReady();

        // Signed out: the three sign-in pages, filled in as a person would.
        if (!shootSignIn(window, theme))
            return false;

        // Sign in as a person would end up: the first-sync screen while the library is copied.
        const auto reply = QCoro::waitFor(client::Client::authenticateByName(m_server, QStringLiteral("demo"), QStringLiteral("demo"),
                                                                             settings.value(model::keys::deviceId)));
        // The sign-in pages were filled in but not submitted, so the session starts here, with
        // credentials fetched straight from the server. waitFor() runs an event loop until the
        // task is done, which keeps the window alive meanwhile.
        QCoro::waitFor(root.appState().signIn(client::Credentials{reply, m_server}));
        // Looked up after the sign-in. Without this controller there is nothing to tell when the
        // library is complete, so the run ends.
        auto* gate = window->findChild<shell::FirstSyncController*>();
        if (!gate)
            return false;
        // The screen while a step runs, with its count.
        auto* status = window->findChild<session::SyncStatusLabelModel*>();
        // The result is left unread on purpose of the picture: a sync that has already completed,
        // or one that shows no count in time, still gets its picture. completed() is part of the
        // condition so that a quick sync does not leave the tool waiting for a count that no
        // longer comes.
        app::tools::waitUntil(gate, SIGNAL(syncTypeChanged()),
                              [&] { return gate->completed() || (status && status->determinate() && status->current() > 0); });
        save(window, QStringLiteral("first-sync-%1.png").arg(theme));
        // This wait does decide: the stages below read albums, playlists and tracks from the store
        // and fail on an empty result, so none of them may start before the copy is complete.
        if (!app::tools::waitUntil(gate, SIGNAL(completedChanged()), [&] { return gate->completed(); }))
            return false;
        if (!waitForSidebar(root))
            return false;
        if (!shootHomeAndDownloads(root, window, theme))
            return false;
        if (!shootSongs(root, window, theme))
            return false;
        if (!shootSearchAndSheets(root, window, theme))
            return false;
        if (!shootPlaylistsAndCollections(root, window, theme))
            return false;
        if (!shootAlbums(root, window, theme))
            return false;
        if (!shootArtistScreens(root, window, theme))
            return false;
        if (!shootPlaying(root, window, theme))
            return false;
        if (!shootLyrics(root, window, theme))
            return false;
        if (!shootQueueMenu(root, window, theme))
            return false;
        if (!shootSidebarMenuAndCustomize(root, window, theme))
            return false;
        if (!shootFocus(root, window, theme))
            return false;
        if (!shootSettings(window, theme))
            return false;
        if (!shootTrackList(root, engine, theme))
            return false;
        // Comes last because the stages above take the session, its playback manager and the store
        // from the app state. Waiting for it lets the sign-out finish before the locals are
        // destroyed.
        QCoro::waitFor(root.appState().signOut());
        return true;
    }

private:
    /// The sidebar re-reads its live rows after the sync's last commit: every screen shows the whole library
    /// once it lists each stored playlist and each collection that has albums.
    static bool waitForSidebar(app::AppRoot& root)
    {
        auto& store = root.appState().persistence().store();
        const model::FetchRequest collections = model::requests::sidebarCollections();
        // The names the sidebar has to show. Playlists and collections without a name are left
        // out, as there would be no label to look for.
        QStringList expected;
        for (const auto& playlist : store.reads().fetch<model::Playlist>(model::FetchRequest::of(model::Entity::Playlist)))
            if (playlist.name)
                expected << *playlist.name;
        for (const auto& collection : store.reads().fetch<model::Collection>(collections))
            if (collection.name)
                expected << *collection.name;
        auto& sidebar = root.sidebarModel();
        // The test is for containment, not equality: rows such as headers may come on top, and two
        // playlists of one name are satisfied by one label. With Mix, Mix and Rock expected, the
        // labels Home, Mix and Rock are enough. An empty list of names holds at once, so a library
        // without playlists or collections does not wait.
        return app::tools::waitUntil(&sidebar, SIGNAL(revisionChanged()), [&] {
            QSet<QString> shown;
            for (const auto& row : sidebar.rows())
                shown.insert(row.label);
            return std::all_of(expected.begin(), expected.end(), [&](const QString& name) { return shown.contains(name); });
        });
    }

    // Searches hidden subtrees too, by the default of the shared function, so a result may be an
    // item that is not on screen. Callers that need a visible one check it, as waitForItem() does,
    // or use findVisibleItem().
    static QQuickItem* findItem(QQuickItem* item, QLatin1String name) { return app::tools::findItem(item, name); }

    /// An album playing, with the now-playing bar and the up-next pane; then paused, the pane hidden.
    bool shootPlaying(app::AppRoot& root, QQuickWindow* window, const QString& theme)
    {
        auto& store = root.appState().persistence().store();
        const auto albums = store.reads().fetch<model::Album>(model::FetchRequest{model::Entity::Album, {}, {}, 1, 0});
        auto* session = root.appState().sessionState();
        if (albums.empty() || !session)
            return false;
        auto& playback = session->playbackManager();
        // Starts the first album at its first track. The wait below asks for the status and for a
        // current track together, since the bar in the picture needs both.
        root.appState().play(albums.front(), 0);
        if (!app::tools::waitUntil(&playback, SIGNAL(playbackStatusChanged()), [&] {
                return playback.playbackStatus() == player::PlaybackStatus::Playing && playback.currentTrack();
            }))
            return false;
        root.appState().setShowUpNextInspector(true);
        auto* upNext = root.upNext();
        // A count alone does not mean that the rows can be drawn, as rowData() may still be empty
        // for a row. The last row is the one checked: with 12 rows that is row 11. The count is
        // tested first, so an empty list does not ask for row -1.
        const auto rowsShown = [&] { return upNext->count() > 0 && upNext->rowData(upNext->count() - 1).has_value(); };
        if (!app::tools::waitUntil(upNext, SIGNAL(fetched()), rowsShown))
            return false;
        // A few seconds in, so the position shows.
        if (!app::tools::waitUntil(&playback, SIGNAL(elapsedSecondsChanged()), [&] { return playback.elapsedSeconds() >= 3; }))
            return false;
        save(window, QStringLiteral("main-playing-%1.png").arg(theme));
        // Pausing is the same pair of calls throughout this class: the command is handed over with
        // yield(), then waitForCommands() is called before anything else goes on. The next stage
        // therefore starts from a paused player.
        playback.yield(playback::PlayerCommand::pause());
        playback.waitForCommands();
        root.appState().setShowUpNextInspector(false);
        return true;
    }

    /// Lets animations and image loads settle before a picture is taken (a tool, not a test).
    static void settle(int ms)
    {
        // Keeps handling events while the time passes. A plain sleep would not do, because
        // animations and image loads advance through the event loop and would stand still. It is
        // meant for changes that have no signal here to wait on; where there is one, the stages
        // use waitUntil().
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    /// The lyrics window over the demo's Spanish song, at its fourth line, then with the lines translated.
    bool shootLyrics(app::AppRoot& root, QQuickWindow* window, const QString& theme)
    {
        auto* session = root.appState().sessionState();
        auto& store = root.appState().persistence().store();
        const auto tracks =
            store.reads().fetch<model::Track>(model::requests::firstTrackNamed(QStringLiteral("La casa junto al río")));
        if (!session || tracks.empty()) {
            std::fprintf(stderr, "the Spanish demo song is not in the library\n");
            return false;
        }
        auto& playback = session->playbackManager();
        // Replaces the queue with just the tracks the request returned. shootQueueMenu(), which
        // needs several rows in the up-next pane, therefore starts an album of its own again.
        playback.play(tracks, 0, std::nullopt);
        if (!app::tools::waitUntil(&playback, SIGNAL(playbackStatusChanged()), [&] {
                return playback.playbackStatus() == player::PlaybackStatus::Playing && playback.currentTrack();
            }))
            return false;
        // Calls the window's function by name, as it is not part of the QQuickWindow class. The
        // lyrics window is looked up after the call, and a null result is reported together with
        // missing lyrics.
        QMetaObject::invokeMethod(window, "showLyricsWindow");
        auto* lyricsWindow = window->findChild<QQuickWindow*>(QStringLiteral("lyricsWindow"));
        auto* controller = root.lyrics();
        if (!lyricsWindow || !app::tools::waitUntil(controller, SIGNAL(stateChanged()), [&] {
                return controller->state() == nowplaying::LyricsController::State::Success;
            })) {
            std::fprintf(stderr, "the lyrics window shows no lyrics\n");
            return false;
        }
        auto* lyrics = controller->lyrics();
        lyricsWindow->resize(1280, 800);
        // The index counts from zero, so 3 is the fourth line. The position of 12 seconds and that
        // index belong together: the seek has to land on the fourth line or shortly before it,
        // since a position past the line would leave the wait without a match. Whoever changes the
        // demo song's timing has to check both numbers.
        playback.yield(playback::PlayerCommand::seek(12));
        if (!app::tools::waitUntil(lyrics, SIGNAL(currentIndexChanged()), [&] { return lyrics->currentIndex() == 3; }))
            return false;
        // Paused before the pictures, so that the fourth line stays the current one while the view
        // settles and the translation is fetched. Both pictures then show the same place in the
        // song.
        playback.yield(playback::PlayerCommand::pause());
        playback.waitForCommands();
        settle(900);
        save(lyricsWindow, QStringLiteral("lyrics-%1.png").arg(theme));
        lyrics->toggleTranslations();
        // The condition is checked before the first signal is waited for, so a translation that is
        // there at once passes too. The shorter pause after it gives the lines time to take their
        // new layout.
        if (!app::tools::waitUntil(lyrics, SIGNAL(translationChanged()), [&] { return !lyrics->translating(); })) {
            std::fprintf(stderr, "the lyrics were not translated\n");
            return false;
        }
        settle(600);
        save(lyricsWindow, QStringLiteral("lyrics-translated-%1.png").arg(theme));
        lyricsWindow->close();
        return true;
    }

    /// Waits until an item named `name` that satisfies `ready` is in the window's item tree.
    template <class Ready>
    static QQuickItem* waitForItem(QQuickWindow* window, const char* name, Ready ready)
    {
        // Searches the tree anew each turn, because pages are created while events are handled and
        // an item found earlier may be gone. The item looked at is the first match in depth-first
        // order, hidden or not, and `ready` has to hold for that one. After 4000 turns the name is
        // printed and the result is null, which callers have to check before they use it.
        for (int turns = 0; turns < 4000; ++turns) {
            QQuickItem* item = findItem(window->contentItem(), QLatin1String(name));
            if (item && item->isVisible() && ready(item))
                return item;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        std::fprintf(stderr, "%s did not appear\n", name);
        return nullptr;
    }
    // Adds the items named `name`, `item` itself included, in depth-first order and whether they
    // are visible or not. The overload for a std::vector further down leaves hidden items out, so
    // the type of the container a caller passes decides which of the two searches it gets.
    static void collect(QQuickItem* item, QLatin1String name, QList<QQuickItem*>& found)
    {
        if (!item)
            return;
        if (item->objectName() == name)
            found << item;
        for (QQuickItem* child : item->childItems())
            collect(child, name, found);
    }
    /// Waits until the covers under `in` have loaded (or failed) and faded in.
    static void waitForArtwork(QQuickItem* in)
    {
        // Without an image of that name in the tree the test holds at once, so a caller first
        // waits until its page has content. When the turns run out the method just returns, and
        // the picture is taken with the covers as they are.
        for (int turns = 0; turns < 4000; ++turns) {
            QList<QQuickItem*> images;
            collect(in, QLatin1String("artwork"), images);
            const bool settled = std::all_of(images.begin(), images.end(), [](QQuickItem* image) {
                // Image.Null 0, Ready 1, Loading 2, Error 3; a source without artwork gives one pixel.
                const int status = image->property("status").toInt();
                if (status == 2)
                    return false;
                // Only a loaded image of more than one pixel has to be opaque. One with status 1,
                // width 300 and opacity 0.6 is still fading in and keeps the loop going; one with
                // status 1 and width 1 counts as settled at any opacity, as do those that failed
                // or have no source. Without this exception an album that has no cover could hold
                // up the picture.
                const bool shown = status == 1 && image->implicitWidth() > 1;
                return !shown || image->opacity() == 1.0;
            });
            if (settled)
                return;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
    }

    /// The Albums section's grid, then an album page in the wide layout and, in a narrow window, the
    /// track-list layout; back to Home.
    bool shootAlbums(app::AppRoot& root, QQuickWindow* window, const QString& theme)
    {
        root.routeManager().select(shell::Section::Albums);
        // A grid without cells has no covers either, and waitForArtwork() would return at once on
        // it. Hence the wait for a count above zero first.
        QQuickItem* grid = waitForItem(window, "albumsGrid", [](QQuickItem* g) { return g->property("count").toInt() > 0; });
        if (!grid)
            return false;
        waitForArtwork(grid);
        save(window, QStringLiteral("albums-%1.png").arg(theme));

        QQuickItem* wide = openNewestAlbum(root, window);
        if (!wide)
            return false;
        waitForArtwork(wide);
        save(window, QStringLiteral("album-wide-%1.png").arg(theme));

        // The narrow width makes the page use its other layout, which is a different item with a
        // model of its own. It is awaited by name, and its tracks have to be loaded, before the
        // header can be looked at.
        window->resize(640, 800);
        QQuickItem* narrow = waitForItem(window, "albumTrackListLayout", [](QQuickItem* l) {
            auto* tracks = l->property("model").value<QObject*>();
            return tracks && tracks->property("loaded").toBool() && tracks->property("trackCount").toInt() > 0;
        });
        if (!narrow)
            return false;
        // The header's cover is made after the rows: its image loads and fades in then.
        QQuickItem* cover = nullptr;
        // There is no signal for an item being created somewhere in the tree, so the window's
        // frames serve as the beat: after each one the tree is searched again. The assignment
        // inside the condition leaves the item in `cover`. A header without a cover is no failure;
        // the steps below are then skipped.
        app::tools::waitUntil(window, SIGNAL(frameSwapped()),
                              [&] { return (cover = findItem(narrow, QLatin1String("headerCoverImage"))) != nullptr; });
        if (cover)
            app::tools::waitUntil(cover, SIGNAL(loadedChanged()), [&] { return cover->property("loaded").toBool(); });
        if (QQuickItem* artwork = cover ? findItem(cover, QLatin1String("artwork")) : nullptr)
            app::tools::waitUntil(artwork, SIGNAL(opacityChanged()), [&] { return artwork->opacity() >= 1.0; });
        waitForArtwork(narrow);
        save(window, QStringLiteral("album-narrow-%1.png").arg(theme));
        // The narrow bar's volume, opened from its speaker.
        if (auto* volume = window->findChild<QObject*>(QStringLiteral("volumePopup"))) {
            QMetaObject::invokeMethod(volume, "open");
            app::tools::waitUntil(volume, SIGNAL(openedChanged()), [&] { return volume->property("opened").toBool(); });
            save(window, QStringLiteral("bar-volume-narrow-%1.png").arg(theme));
            QMetaObject::invokeMethod(volume, "close");
        }
        window->resize(1280, 800);
        // The album page is taken off the stack again, so that the Albums section shows its grid
        // the next time. shootFocus() relies on that when it selects the section and waits for the
        // grid to be visible.
        root.routeManager().albumsStack()->pop();
        root.routeManager().select(shell::Section::Home);
        return true;
    }

    /// Waits until the page named `pageName` shows and its artwork has loaded (or failed); saves it.
    void shootVisible(QQuickWindow* window, const char* pageName, const QString& file)
    {
        // Tells whether any artwork at or below an item is still on its way. It is a std::function
        // because the lambda calls itself for the children. An item without a status property
        // reads as 0, so plain items pass and just their children count.
        std::function<bool(QQuickItem*)> loading = [&](QQuickItem* item) {
            // Loading, or loaded and still fading in.
            const int status = item->property("status").toInt();
            if (item->objectName() == QLatin1String("artwork") && (status == 2 || (status == 1 && item->opacity() < 1)))
                return true;
            for (QQuickItem* child : item->childItems())
                if (loading(child))
                    return true;
            return false;
        };
        // Hidden subtrees are skipped, so a page of the same name in a section that is not shown
        // does not count. The page must be there, its covers settled and the stack's transition
        // over; when no visible stack is found, that last condition is taken as met.
        const auto ready = [&] {
            QQuickItem* page = app::tools::findVisibleItem(window->contentItem(), QLatin1String(pageName));
            QQuickItem* pages = app::tools::findVisibleItem(window->contentItem(), QLatin1String("pages"));
            return page && !loading(page) && !(pages && pages->property("busy").toBool());
        };
        // Sleeps until some event arrives and then checks again. There is no limit on the turns,
        // so the method returns only once the page has come to rest, and for that reason it has no
        // result to check.
        while (!ready())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        save(window, file);
    }

    /// An artist page, a genre page and the Library page in a narrow window.
    bool shootArtistScreens(app::AppRoot& root, QQuickWindow* window, const QString& theme)
    {
        auto& store = root.appState().persistence().store();
        // The artist with a backdrop and the most albums.
        const auto artist = store.reads().fetch<model::Artist>(model::requests::artistWithMostAlbums());
        const auto genre = store.reads().fetch<model::Genre>(model::requests::genreWithMostAlbums());
        // The id and the name are optional values and are dereferenced below, so both are checked
        // here together with the empty results.
        if (artist.empty() || !artist.front().id || genre.empty() || !genre.front().name)
            return false;
        root.routeManager().select(shell::Section::Artists);
        root.routeManager().navigate(shell::ActiveView::artist(*artist.front().id));
        shootVisible(window, "artistFlick", QStringLiteral("artist-%1.png").arg(theme));
        root.routeManager().navigate(shell::ActiveView::genre(*genre.front().name));
        shootVisible(window, "genreFlick", QStringLiteral("genre-%1.png").arg(theme));
        // The artist page and the genre page were both pushed on the Artists stack. Going back to
        // depth 0 removes the two at once and leaves the section at its root.
        root.routeManager().artistsStack()->popTo(0);
        // The size is kept rather than written out again, so this stage hands back the window with
        // whatever size it was given.
        const QSize size = window->size();
        window->resize(640, 800);
        root.routeManager().select(shell::Section::Library);
        shootVisible(window, "libraryFlick", QStringLiteral("library-narrow-%1.png").arg(theme));
        window->resize(size);
        root.routeManager().select(shell::Section::Home);
        return true;
    }

    /// The up-next pane with a row's song menu open (right click), then closed and hidden.
    bool shootQueueMenu(app::AppRoot& root, QQuickWindow* window, const QString& theme)
    {
        auto* session = root.appState().sessionState();
        auto& store = root.appState().persistence().store();
        const auto albums = store.reads().fetch<model::Album>(model::FetchRequest{model::Entity::Album, {}, {}, 1, 0});
        if (!session || albums.empty())
            return false;
        auto& playback = session->playbackManager();
        // Starts an album again because the lyrics stage left a queue made of the Spanish song.
        // The menu is opened on the third row, which a queue that short does not have.
        root.appState().play(albums.front(), 0);
        if (!app::tools::waitUntil(&playback, SIGNAL(currentTrackChanged()), [&] { return playback.currentTrack().has_value(); }))
            return false;
        playback.yield(playback::PlayerCommand::pause());
        playback.waitForCommands();
        root.appState().setShowUpNextInspector(true);
        auto* upNext = root.upNext();
        // Row 2 is the third row, so the count has to be above 2 and the row's data present. The
        // row's item is looked up by the same number further down, after a pause in which the pane
        // can come in.
        if (!app::tools::waitUntil(upNext, SIGNAL(fetched()), [&] { return upNext->count() > 2 && upNext->rowData(2).has_value(); }))
            return false;
        settle(400);
        QQuickItem* row = findItem(window->contentItem(), QLatin1String("upNextRow2"));
        auto* menu = window->findChild<QObject*>(QStringLiteral("upNextSongMenu"));
        if (!row || !menu) {
            std::fprintf(stderr, "the up-next rows are not shown\n");
            return false;
        }
        // The click goes to window coordinates, so the point inside the row is mapped to the
        // scene. For a row of 300 by 48 whose corner lies at (900, 200), 40 percent of the width
        // and half the height give (1020, 224).
        const QPointF at = row->mapToScene(QPointF{row->width() * 0.4, row->height() / 2});
        QTest::mouseClick(window, Qt::RightButton, {}, at.toPoint());
        if (!app::tools::waitUntil(menu, SIGNAL(openedChanged()), [&] { return menu->property("opened").toBool(); }))
            return false;
        save(window, QStringLiteral("upnext-menu-%1.png").arg(theme));
        QMetaObject::invokeMethod(menu, "close");
        root.appState().setShowUpNextInspector(false);
        return true;
    }

    /// A playlist row's menu in the sidebar (right click), then View ▸ "Customize sidebar…".
    bool shootSidebarMenuAndCustomize(app::AppRoot& root, QQuickWindow* window, const QString& theme)
    {
        QQuickItem* row = nullptr;
        // Takes the first playlist row that can be downloaded and has an item in the window.
        // Headers are passed over, and a row whose item is not found makes the loop go on to the
        // next one, so the stage does not depend on the sidebar's first playlist.
        for (const auto& entry : root.sidebarModel().rows()) {
            if (entry.canDownload && !entry.isHeader && entry.group == shell::SidebarModel::Group::Playlists) {
                // The item's name is made from the customization id, or from the label when that
                // id is empty. A row labelled Mix with an empty id is looked up as sidebarRow:Mix.
                const QString name = entry.customizationId.isEmpty() ? entry.label : entry.customizationId;
                row = findItem(window->contentItem(), QLatin1String(("sidebarRow:" + name).toUtf8()));
                if (row)
                    break;
            }
        }
        if (!row) {
            std::fprintf(stderr, "the sidebar shows no playlist row\n");
            return false;
        }
        const QPointF at = row->mapToScene(QPointF{row->width() * 0.5, row->height() / 2});
        QTest::mouseClick(window, Qt::RightButton, {}, at.toPoint());
        auto* menu = window->findChild<QObject*>(QStringLiteral("rowMenu"));
        if (!menu || !app::tools::waitUntil(menu, SIGNAL(openedChanged()), [&] { return menu->property("opened").toBool(); }))
            return false;
        save(window, QStringLiteral("sidebar-menu-%1.png").arg(theme));
        QMetaObject::invokeMethod(menu, "close");
        // Opens the dialog through the model instead of clicking through the View menu, so no menu
        // is open in the picture.
        root.sidebarModel().requestCustomization();
        auto* dialog = window->findChild<QObject*>(QStringLiteral("customizeSidebarDialog"));
        if (!dialog || !app::tools::waitUntil(dialog, SIGNAL(openedChanged()), [&] { return dialog->property("opened").toBool(); }))
            return false;
        save(window, QStringLiteral("customize-sidebar-%1.png").arg(theme));
        QMetaObject::invokeMethod(dialog, "close");
        // Waits for `visible`, not for `opened`: a popup stops being opened when its closing
        // transition begins but stays visible until that has ended. The focus pictures come next
        // and must not show the dialog fading out.
        return app::tools::waitUntil(dialog, SIGNAL(visibleChanged()), [&] { return !dialog->property("visible").toBool(); });
    }

    /// Waits until the item named `name` is laid out in the window and the artwork shown has loaded.
    static QQuickItem* awaitShown(QQuickWindow* window, const char* name)
    {
        // A width above zero means that the item has been laid out. The covers of the whole window
        // are awaited after that, not just those under the item, because the picture shows them
        // all. When the item did not appear the result is null, and the callers check it.
        QQuickItem* item = waitForItem(window, name, [](QQuickItem* found) { return found->width() > 0; });
        waitForArtwork(window->contentItem());
        return item;
    }

    /// Downloads empty, then with an album and a playlist marked and the favourites kept; then Home once
    /// those downloads are done (its shuffle counts them), with a history of plays
    /// (continue listening), at its top and scrolled to its end.
    bool shootHomeAndDownloads(app::AppRoot& root, QQuickWindow* window, const QString& theme)
    {
        auto& store = root.appState().persistence().store();
        const auto albums = store.reads().fetch<model::Album>(model::requests::firstRowsByPk(model::Entity::Album, 6));
        const auto playlists = store.reads().fetch<model::Playlist>(model::FetchRequest::of(model::Entity::Playlist));
        const auto artists = store.reads().fetch<model::Artist>(model::requests::firstRowsByPk(model::Entity::Artist, 1));
        auto* session = root.appState().sessionState();
        // Six albums are asked for but four are enough, as albums[3] is the highest index used
        // below. Fewer than that, or no playlist or artist, ends the run before anything is marked
        // for download.
        if (albums.size() < 4 || playlists.empty() || artists.empty() || !session)
            return false;
        const auto tracks = store.reads().sortedTracks(*albums.front().id);
        if (tracks.empty())
            return false;

        // The empty state has to be photographed before anything is marked for download, so this
        // comes ahead of the setting and the two download calls.
        root.routeManager().select(shell::Section::Downloads);
        if (!awaitShown(window, "downloadsEmptyState"))
            return false;
        save(window, QStringLiteral("downloads-empty-%1.png").arg(theme));
        root.appState().settings().setValue(model::keys::keepFavoritesDownloaded, true);
        root.appState().download(albums[2]);
        root.appState().download(playlists.front());
        root.appState().persistence().flushChanges();
        if (!awaitShown(window, "albumDownloadRow") || !awaitShown(window, "playlistDownloadRow"))
            return false;
        save(window, QStringLiteral("downloads-%1.png").arg(theme));
        auto& downloads = session->downloadManager();
        // Active and queued downloads are both counted, because a moment with nothing active may
        // still have items waiting their turn.
        if (!app::tools::waitUntil(&downloads, SIGNAL(downloadsChanged()),
                                   [&] { return downloads.activeCount() == 0 && downloads.queuedCount() == 0; })) {
            std::fprintf(stderr, "the downloads did not end\n");
            return false;
        }

        using Kind = model::PlaybackHistory::Kind;
        const std::pair<Kind, std::optional<QString>> plays[] = {
            {Kind::Album, albums[3].id},        {Kind::Favorite, std::nullopt}, {Kind::Playlist, playlists.front().id},
            {Kind::Artist, artists.front().id}, {Kind::Album, albums[1].id},    {Kind::Download, std::nullopt},
            {Kind::Album, albums[0].id}};
        // The plays lie in the past and a minute apart, so each has a time of its own and their
        // order is fixed. At 12:00 the first of the seven is recorded for 11:01 and the last for
        // 11:07, which makes albums[0] the most recent. They all name the same track; the kind and
        // the source are what differs.
        QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-3600);
        for (const auto& [kind, source] : plays)
            store.localEdits().recordPlay(*tracks.front().id, kind, source, at = at.addSecs(60));
        root.appState().persistence().flushChanges();
        root.routeManager().select(shell::Section::Home);
        auto* flick = awaitShown(window, "homeFlickable");
        if (!awaitShown(window, "historyCard") || !flick)
            return false;
        if (!waitForItem(window, "shuffleDownloadsButton", [](QQuickItem* button) { return button->isEnabled(); }))
            return false;
        waitForArtwork(window->contentItem());
        save(window, QStringLiteral("main-home-%1.png").arg(theme));
        // The furthest the page can scroll: a content height of 2400 in a view of 700 gives 1700.
        // Content shorter than the view would give a negative number, which is raised to 0.
        const qreal end = std::max(0.0, flick->property("contentHeight").toReal() - flick->height());
        // The random album's banner whole at the top, then the page's end.
        QQuickItem* listenNow = awaitShown(window, "randomAlbumSection");
        auto* flickContent = flick->property("contentItem").value<QQuickItem*>();
        if (!listenNow || !flickContent)
            return false;
        // The section's place is measured in the content item, so it does not depend on how far
        // the page is scrolled already. It is put 16 below the top edge and kept between 0 and the
        // end: a section at 900 gives 884, one at 10 gives 0, and one near the bottom stops at
        // `end`.
        flick->setProperty("contentY", std::min(end, std::max(0.0, listenNow->mapToItem(flickContent, QPointF{}).y() - 16)));
        waitForArtwork(window->contentItem());
        save(window, QStringLiteral("home-listen-now-%1.png").arg(theme));
        flick->setProperty("contentY", end);
        if (!awaitShown(window, "favoriteAlbumsStrip"))
            return false;
        save(window, QStringLiteral("home-end-%1.png").arg(theme));
        // Home is scrolled back to its top, since later stages return to this section and take
        // pictures over it.
        flick->setProperty("contentY", 0);

        root.appState().removeDownload(albums[2]);
        root.appState().settings().setValue(model::keys::keepFavoritesDownloaded, false);
        return true;
    }

    /// The Songs section with its table filled, then back to Home.
    /// The Playlists and Collections screens over the Home section, then the first playlist's page.
    bool shootPlaylistsAndCollections(app::AppRoot& root, QQuickWindow* window, const QString& theme)
    {
        root.routeManager().select(shell::Section::Home);
        // The section's stack has come to rest and every cover in view under `name` has loaded or failed
        // (a loaded one has faded in).
        const auto atRest = [&](const char* name) -> QQuickItem* {
            // Two steps: a visible stack in the middle of a transition rules everything out, and
            // only then is the named content looked for. Both searches use the overload that skips
            // hidden items, so stacks and lists of sections not on screen have no say. The result
            // is null as long as anything still moves or loads.
            std::vector<QQuickItem*> stacks;
            collect(window->contentItem(), QLatin1String("pages"), stacks);
            if (std::any_of(stacks.begin(), stacks.end(), [](QQuickItem* pages) { return pages->property("busy").toBool(); }))
                return nullptr;
            std::vector<QQuickItem*> content;
            collect(window->contentItem(), QLatin1String(name), content);
            if (content.empty())
                return nullptr;
            std::vector<QQuickItem*> images;
            collect(content.front(), QLatin1String("artwork"), images);
            const bool loaded = std::all_of(images.begin(), images.end(), [](QQuickItem* image) {
                const int status = image->property("status").toInt(); // Image.Loading 2, Error 3
                // A failed image is done. Any other must not be loading and has to be opaque or no
                // wider than one pixel. Status 1 with opacity 0.5 and width 200 is not done, while
                // the same with width 1 is.
                return status == 3 || (status != 2 && (image->opacity() == 1.0 || image->implicitWidth() <= 1));
            });
            return loaded ? content.front() : nullptr;
        };
        // Repeats the whole search after each batch of events until the item is at rest and
        // `ready` accepts it. The item is fetched again each time, so no pointer is kept across
        // events that may have destroyed the item. It has no limit and does not return null.
        const auto waitFor = [&](const char* name, const auto& ready) {
            QQuickItem* item = nullptr;
            while (!(item = atRest(name)) || !ready(item))
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QCoreApplication::processEvents();
            return item;
        };
        const auto hasRows = [](QQuickItem* list) { return list->property("count").toInt() > 0; };

        root.routeManager().navigate(shell::ActiveView::of(shell::Destination::Playlists));
        QQuickItem* playlists = waitFor("playlistsList", hasRows);
        save(window, QStringLiteral("playlists-%1.png").arg(theme));
        QQuickItem* first = findItem(playlists, QLatin1String("playlistRow_0"));
        if (!first)
            return false;
        // The id is read from the row itself, so the page opened is the one of the playlist listed
        // first, whatever order the list uses.
        root.routeManager().navigate(shell::ActiveView::playlist(first->property("playlistId").toString()));
        waitFor("playlistItemsTable", [](QQuickItem* list) {
            QObject* model = list->property("model").value<QObject*>();
            return model && model->property("loaded").toBool();
        });
        save(window, QStringLiteral("playlist-%1.png").arg(theme));
        // Two pops for two pages: the playlist's own and the Playlists screen below it. The
        // Collections screen further down needs just one.
        root.routeManager().selectedStack()->pop();
        root.routeManager().selectedStack()->pop();

        root.routeManager().navigate(shell::ActiveView::of(shell::Destination::Collections));
        waitFor("collectionsList", hasRows);
        save(window, QStringLiteral("collections-%1.png").arg(theme));
        root.routeManager().selectedStack()->pop();

        // The new playlist sheet over Home, once the pop has ended, a name typed.
        const auto popping = [&] {
            std::vector<QQuickItem*> stacks;
            collect(window->contentItem(), QLatin1String("pages"), stacks);
            return std::any_of(stacks.begin(), stacks.end(), [](QQuickItem* pages) {
                return pages->property("busy").toBool() || pages->property("depth").toInt() > 0;
            });
        };
        // Not being busy is not enough here: the depth of each visible stack has to be back at 0
        // as well, or the sheet would be photographed over a page on its way out.
        while (popping())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        root.sidebarModel().setShowNewPlaylistForm(true);
        auto* sheet = window->findChild<QObject*>(QStringLiteral("newPlaylistSheet"));
        if (!sheet || !app::tools::waitUntil(sheet, SIGNAL(openedChanged()), [&] { return sheet->property("opened").toBool(); }))
            return false;
        // The name is put into the sheet's controller instead of being typed. Nothing is
        // submitted, so no playlist is created and the sheet is closed again with the same flag
        // that opened it.
        if (auto* form = sheet->property("controller").value<QObject*>())
            form->setProperty("name", QStringLiteral("Road trip"));
        QCoreApplication::processEvents();
        save(window, QStringLiteral("new-playlist-%1.png").arg(theme));
        root.sidebarModel().setShowNewPlaylistForm(false);
        app::tools::waitUntil(sheet, SIGNAL(visibleChanged()), [&] { return !sheet->property("visible").toBool(); });
        return true;
    }

    // Adds the visible items named `name` in depth-first order. An item counts as visible only if
    // its parents are too, so a hidden section contributes nothing, though its subtree is walked.
    // The overload for a QList above takes hidden items as well.
    static void collect(QQuickItem* item, QLatin1String name, std::vector<QQuickItem*>& found)
    {
        if (!item)
            return;
        if (item->objectName() == name && item->isVisible())
            found.push_back(item);
        for (QQuickItem* child : item->childItems())
            collect(child, name, found);
    }

    bool shootSongs(app::AppRoot& root, QQuickWindow* window, const QString& theme)
    {
        root.routeManager().select(shell::Section::Songs);
        tracks::SongsTableModel* songs = nullptr;
        const auto filled = [&] {
            // The section's pages are the item tree's, not the window's children.
            QQuickItem* view = findItem(window->contentItem(), QLatin1String("songsView"));
            songs = view ? view->property("model").value<tracks::SongsTableModel*>() : nullptr;
            return songs && songs->isLoaded() && songs->rowCount() > 0;
        };
        // Two ways to wait: before the view exists there is no object whose signal could be
        // watched, so any event leads to another look. Once `filled` has found the model, its
        // loadedChanged signal is used, and that way gives up when the signal stays away.
        while (!filled()) {
            if (songs) {
                if (!app::tools::waitUntil(songs, SIGNAL(loadedChanged()), filled))
                    return false;
            } else {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
        }
        save(window, QStringLiteral("songs-%1.png").arg(theme));
        // The scroll bar shows under the pointer; the pointer leaves the window again, so no later
        // screen shows a hover.
        if (QQuickItem* bar = findItem(window->contentItem(), QLatin1String("songsScrollBar"))) {
            QTest::mouseMove(window, bar->mapToScene(QPointF{bar->width() / 2, bar->height() / 3}).toPoint());
            settle(400);
            save(window, QStringLiteral("songs-scrollbar-%1.png").arg(theme));
            // A point outside the window ends the hover, and the pause after it lets the scroll
            // bar go back before the next stage.
            QTest::mouseMove(window, QPoint{-10, -10});
            settle(400);
        }
        root.routeManager().select(shell::Section::Home);
        return true;
    }

    /// The songs table with a playing row, the search suggestions and the two track sheets.
    bool shootSearchAndSheets(app::AppRoot& root, QQuickWindow* window, const QString& theme)
    {
        auto* session = root.appState().sessionState();
        if (!session)
            return false;
        root.routeManager().select(shell::Section::Songs);
        tracks::SongsTableModel* songs = nullptr;
        const auto filled = [&] {
            QQuickItem* view = findItem(window->contentItem(), QLatin1String("songsView"));
            songs = view ? view->property("model").value<tracks::SongsTableModel*>() : nullptr;
            // More than two rows are needed because the third, row 2, is activated below.
            return songs && songs->isLoaded() && songs->rowCount() > 2;
        };
        while (!filled())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        auto& playback = session->playbackManager();
        // Plays from the table itself, so the picture has a row that is marked as playing. The
        // track started here is also the one the two sheets are opened for.
        songs->activate(2);
        if (!app::tools::waitUntil(&playback, SIGNAL(playbackStatusChanged()), [&] {
                return playback.playbackStatus() == player::PlaybackStatus::Playing && playback.currentTrack();
            }))
            return false;
        settle(300);
        save(window, QStringLiteral("songs-playing-%1.png").arg(theme));
        playback.yield(playback::PlayerCommand::pause());
        playback.waitForCommands();

        // Two letters typed into the section's search field, and the suggestions they bring.
        QQuickItem* field = nullptr;
        std::vector<QQuickItem*> fields;
        // Takes visible fields only, as a search field of another section may be in the tree too,
        // and the keys must go to the one on screen.
        collect(window->contentItem(), QLatin1String("searchField"), fields);
        if (fields.empty())
            return false;
        field = fields.front();
        field->forceActiveFocus();
        for (const char c : {'l', 'a'}) {
            // The key code is counted from Key_A: the letter l lies 11 places after a and gives
            // Key_L. The text has to be passed as well, since a text field inserts the text of the
            // event, not its key code. The events go to the window, which hands them to the item
            // with the active focus, hence forceActiveFocus() before.
            QKeyEvent press{QEvent::KeyPress, Qt::Key_A + (c - 'a'), Qt::NoModifier, QString{QLatin1Char(c)}};
            QKeyEvent release{QEvent::KeyRelease, Qt::Key_A + (c - 'a'), Qt::NoModifier, QString{QLatin1Char(c)}};
            QCoreApplication::sendEvent(window, &press);
            QCoreApplication::sendEvent(window, &release);
        }
        QObject* list = nullptr;
        // The list is inside something that is loaded on demand, so the field's children are asked
        // for an `item` property, as a Loader has. Children without one give null and are passed
        // over. The search is repeated because the list may not exist until suggestions arrive.
        const auto suggested = [&] {
            for (QQuickItem* child : field->childItems())
                if (auto* loaded = child->property("item").value<QObject*>())
                    list = loaded->findChild<QObject*>(QStringLiteral("suggestionsList"));
            return list && list->property("count").toInt() > 0;
        };
        while (!suggested())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QKeyEvent down{QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier};
        QCoreApplication::sendEvent(window, &down);
        settle(600);
        save(window, QStringLiteral("search-suggestions-%1.png").arg(theme));
        for (int i = 0; i < 2; ++i) {
            QKeyEvent escape{QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier};
            QCoreApplication::sendEvent(window, &escape);
        }
        field->setFocus(false);

        // The two sheets for the playing track.
        const auto track = playback.currentTrack();
        // Checked before either sheet, as both dereference the track. It was paused above but
        // stays the current one.
        if (!track)
            return false;
        root.appState().setShowAddToPlaylistSheetForTrack(*track);
        auto* sheet = window->findChild<QObject*>(QStringLiteral("addToPlaylistSheet"));
        if (!sheet || !app::tools::waitUntil(sheet, SIGNAL(openedChanged()), [&] { return sheet->property("opened").toBool(); }))
            return false;
        // Preselects the second playlist so that the picture shows a choice. The value comes from
        // the model's role 257, one above Qt::UserRole, and goes to the picker unchanged. With
        // fewer than two rows nothing is selected.
        if (auto* picker = sheet->property("picker").value<QAbstractItemModel*>(); picker && picker->rowCount() > 1)
            picker->setProperty("selectedId", picker->index(1, 0).data(Qt::UserRole + 1));
        settle(600);
        save(window, QStringLiteral("add-to-playlist-%1.png").arg(theme));
        root.appState().setShowAddToPlaylistSheetForTrack(std::nullopt);
        // The first sheet has to be closed before the second is opened, or both could be in the
        // next picture.
        app::tools::waitUntil(sheet, SIGNAL(openedChanged()), [&] { return !sheet->property("opened").toBool(); });

        root.appState().setShowTrackInfoSheet(*track);
        auto* details = window->findChild<QObject*>(QStringLiteral("trackInfoSheet"));
        if (!details || !app::tools::waitUntil(details, SIGNAL(openedChanged()), [&] { return details->property("opened").toBool(); }))
            return false;
        settle(400);
        save(window, QStringLiteral("track-details-%1.png").arg(theme));
        root.appState().setShowTrackInfoSheet(std::nullopt);
        app::tools::waitUntil(details, SIGNAL(openedChanged()), [&] { return !details->property("opened").toBool(); });
        root.routeManager().select(shell::Section::Home);
        return true;
    }

    /// A track list on a page of its own: an album with its header and the paused current track.
    bool shootTrackList(app::AppRoot& root, QQmlEngine& engine, const QString& theme)
    {
        auto& store = root.appState().persistence().store();
        // An album on two discs when the library has one, else its first album.
        auto tracks = store.reads().fetch<model::Track>(model::requests::firstTrackOfASecondDisc());
        if (tracks.empty())
            tracks = store.reads().fetch<model::Track>(model::FetchRequest{model::Entity::Track, {}, {}, 1, 0});
        // The album and its id are both optional, and the line below dereferences the two, so each
        // is checked in turn after the track itself.
        if (tracks.empty() || !tracks.front().album || !tracks.front().album->id)
            return false;
        const auto album = store.reads().album(*tracks.front().album->id);
        if (!album)
            return false;
        root.appState().play(*album, 1);
        if (auto* session = root.appState().sessionState()) {
            auto& playback = session->playbackManager();
            app::tools::waitUntil(&playback, SIGNAL(currentTrackChanged()), [&] { return playback.currentTrack().has_value(); });
            playback.yield(playback::PlayerCommand::pause());
            playback.waitForCommands();
        }
        // The icons and the model live on the stack and the window made below refers to them. They
        // are declared before the object that holds the window, so they are destroyed after it;
        // moving them below it would leave the window with dangling pointers while it closes.
        shell::IconTable icons;
        tracks::TrackListModel trackModel;
        trackModel.setAppState(&root.appState());
        QQmlComponent component{&engine};
        // The page is written out here since this arrangement, a list with a 200 wide margin at
        // each side, is needed for the picture alone. Its required properties have to match the
        // names in the map passed at creation: one missing there makes the creation fail.
        component.setData(R"(
import QtQuick
import QtQuick.Controls
import Sorvel.Tracks
ApplicationWindow {
    id: win
    width: 1280; height: 800; visible: true
    required property TrackListModel trackModel
    required property var iconTable
    required property string albumId
    required property string albumTitle
    required property string artistName
    required property int year
    required property url cover
    required property string hash
    TrackList {
        objectName: "list"
        anchors.fill: parent
        anchors.leftMargin: 200
        anchors.rightMargin: 200
        model: win.trackModel
        icons: win.iconTable
        source: TrackListModel.Album
        sourceId: win.albumId
        releaseYear: win.year
        showArtistLabel: true
        header: Component {
            TrackListHeader {
                coverSource: win.cover; blurhash: win.hash; title: win.albumTitle
                hasArtist: true; artistName: win.artistName; artistId: "x"
            }
        }
    }
})",
                          QUrl{QStringLiteral("qrc:/TrackListScreenshot.qml")});
        std::unique_ptr<QObject> object{component.createWithInitialProperties(
            {{QStringLiteral("trackModel"), QVariant::fromValue<QObject*>(&trackModel)},
             {QStringLiteral("iconTable"), QVariant::fromValue<QObject*>(&icons)},
             {QStringLiteral("albumId"), *album->id},
             {QStringLiteral("albumTitle"), album->name.value_or(QStringLiteral("Untitled album"))},
             {QStringLiteral("artistName"), album->artistName()},
             {QStringLiteral("year"), static_cast<int>(album->releaseYear_)},
             {QStringLiteral("cover"), blurhashimage::artworkSource(album->id, album->primaryImageTag)},
             {QStringLiteral("hash"), album->primaryImageBlurhash.value_or(QString{})}})};
        // Null both when the creation failed and when the root is not a window. The component's
        // error text then tells which line of the inline page or which property was at fault.
        auto* window = qobject_cast<QQuickWindow*>(object.get());
        if (!window) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return false;
        }
        // This window was not made by the root's own load, so it is given the colour scheme here;
        // the picture is meant to have the same theme as the others.
        root.colorScheme()->follow(window);
        QQuickItem* list = findItem(window->contentItem(), QLatin1String("list"));
        auto* model = list ? list->property("model").value<tracks::TrackListModel*>() : nullptr;
        if (!model || !app::tools::waitUntil(model, SIGNAL(rowsRefreshed()), [&] { return model->rowCount() > 0; })) {
            std::fprintf(stderr, "the track list stayed empty\n");
            return false;
        }
        // The cover arrives from the server after the rows.
        QQuickItem* image = findItem(window->contentItem(), QLatin1String("headerCoverImage"));
        // Neither wait decides the result: the picture is taken in any case. An album without a
        // header image skips both, since findItem() gives null for a null item.
        if (image)
            app::tools::waitUntil(image, SIGNAL(loadedChanged()), [&] { return image->property("loaded").toBool(); });
        // ...and fades in.
        if (QQuickItem* artwork = findItem(image, QLatin1String("artwork")))
            app::tools::waitUntil(artwork, SIGNAL(opacityChanged()), [&] { return artwork->opacity() >= 1.0; });
        save(window, QStringLiteral("tracklist-%1.png").arg(theme));
        return true;
    }

    bool shootSignIn(QQuickWindow* window, const QString& theme)
    {
        auto* content = window->findChild<QQuickItem*>(QStringLiteral("windowContent"));
        // The content is loaded on demand, so its `item` may be null at first or be something else
        // than the sign-in host. Each itemChanged signal leads to a new look.
        auto shown = [&] {
            auto* item = content ? content->property("item").value<QQuickItem*>() : nullptr;
            return item && item->objectName() == QLatin1String("signInHost");
        };
        if (!content || !app::tools::waitUntil(content, SIGNAL(itemChanged()), shown)) {
            std::fprintf(stderr, "the sign-in host is not shown\n");
            return false;
        }
        auto* stack = findItem(content, QLatin1String("loginStack"));
        if (!stack) {
            std::fprintf(stderr, "the sign-in pages are not shown\n");
            return false;
        }
        // Asked anew at each use, since every push makes another page current. A pointer kept from
        // the welcome page would lead press() to the wrong buttons.
        auto page = [&] { return stack->property("currentItem").value<QQuickItem*>(); };
        // Waits for the depth and the end of the transition together: the depth alone may already
        // be right while the page still slides in. The welcome page is at depth 1, so the server
        // page is awaited with 2 and the credentials page with 3.
        auto settled = [&](int depth) {
            return app::tools::waitUntil(stack, SIGNAL(busyChanged()), [&] {
                return stack->property("depth").toInt() == depth && !stack->property("busy").toBool();
            });
        };
        // Emits the button's `clicked` signal by name, which runs its handlers without a pointer
        // and so without a hover in the pictures. False when the current page has no such button.
        auto press = [&](const char* button) {
            QQuickItem* item = findItem(page(), QLatin1String(button));
            return item && QMetaObject::invokeMethod(item, "clicked");
        };
        save(window, QStringLiteral("signin-welcome-%1.png").arg(theme));
        if (!press("continueButton") || !settled(2)) {
            std::fprintf(stderr, "the server page did not come\n");
            return false;
        }
        QObject* server = page()->property("controller").value<QObject*>();
        // An example host is shown for the picture, because the real one is a local address whose
        // port differs from run to run. The real address replaces it before the button is pressed,
        // as the next page depends on an answer from that server.
        server->setProperty("host", QStringLiteral("music.example.org"));
        save(window, QStringLiteral("signin-server-%1.png").arg(theme));
        server->setProperty("host", m_server.toString());
        if (!press("continueButton") || !settled(3)) {
            std::fprintf(stderr, "the credentials page did not come\n");
            return false;
        }
        QObject* credentials = page()->property("controller").value<QObject*>();
        QObject* quick = credentials->property("quickConnect").value<QObject*>();
        // The code comes from the server after the page is shown. Without this wait the picture
        // could have an empty space in its place.
        if (!app::tools::waitUntil(quick, SIGNAL(changed()), [&] { return !quick->property("code").toString().isEmpty(); })) {
            std::fprintf(stderr, "no Quick Connect code came\n");
            return false;
        }
        // Fills in the name for the picture and leaves it there. shoot() signs in by itself
        // afterwards, so no password is entered here.
        credentials->setProperty("username", QStringLiteral("demo"));
        save(window, QStringLiteral("signin-credentials-%1.png").arg(theme));
        return true;
    }

    bool shootSettings(QQuickWindow* window, const QString& theme)
    {
        QMetaObject::invokeMethod(window, "showSettingsWindow");
        auto* settingsWindow = window->findChild<QQuickWindow*>(QStringLiteral("settingsWindow"));
        if (!settingsWindow) {
            std::fprintf(stderr, "the settings window did not open\n");
            return false;
        }
        auto* panes = settingsWindow->findChild<QQuickItem*>(QStringLiteral("settingsPanes"));
        if (!panes)
            return false;
        // The names go into the file names and have to be in the order of the panes, as the index
        // selects the pane: index 1 in the dark theme gives settings-equalizer-dark.png. A pane
        // added here also needs the loop's limit raised.
        const char* names[] = {"general", "equalizer", "account"};
        for (int i = 0; i < 3; ++i) {
            panes->setProperty("currentIndex", i);
            save(settingsWindow, QStringLiteral("settings-%1-%2.png").arg(QLatin1String(names[i]), theme));
        }
        settingsWindow->close();
        return true;
    }

    /// Opens the newest album that has an artist on the Albums stack; gives its wide track list once
    /// it shows its tracks and the page's transition ended.
    static QQuickItem* openNewestAlbum(app::AppRoot& root, QQuickWindow* window)
    {
        auto& store = root.appState().persistence().store();
        const auto albums = store.reads().fetch<model::Album>(model::requests::newestAlbumWithArtist());
        if (albums.empty())
            return nullptr;
        // The page goes on the stack of the section that is selected, so callers select Albums
        // first, and they pop that stack when they are done with the list.
        root.routeManager().navigate(shell::ActiveView::album(albums.front().artistId, *albums.front().id, std::nullopt));
        QQuickItem* wide = waitForItem(window, "albumWideLayout", [](QQuickItem* l) { return l->property("count").toInt() > 1; });
        // There is more than one item named `pages` in the window and the search returns the
        // first, so it starts at the host that holds this page. Without this the wait could watch
        // a stack that is at rest while the album still slides in.
        QQuickItem* host = findItem(window->contentItem(), QLatin1String("navigationHost3"));
        QQuickItem* pages = host ? findItem(host, QLatin1String("pages")) : nullptr;
        if (!wide || !pages || !app::tools::waitUntil(pages, SIGNAL(busyChanged()), [&] { return !pages->property("busy").toBool(); }))
            return nullptr;
        return wide;
    }

    /// The focus ring as the keyboard leaves it: on an album cell of the grid, on an album's second
    /// track and on the volume slider; each also cut out around the focused item, where it reads best.
    bool shootFocus(app::AppRoot& root, QQuickWindow* window, const QString& theme)
    {
        const auto key = [&](Qt::Key k) { QTest::keyClick(window, k); };
        root.routeManager().select(shell::Section::Albums);
        QQuickItem* grid = waitForItem(window, "albumsGrid", [](QQuickItem* g) { return g->property("count").toInt() > 0; });
        if (!grid)
            return false;
        waitForArtwork(grid);
        // The reason matters: Qt Quick Controls show their focus mark for focus that came by
        // keyboard, not for focus taken without such a reason or by a click.
        grid->forceActiveFocus(Qt::TabFocusReason);
        // The first arrow makes the first cell current; the next moves on to the second.
        key(Qt::Key_Right);
        key(Qt::Key_Right);
        // Read after the keys, since they decide which cell is current. It is null when the keys
        // did not lead to a cell, and the run then ends instead of cutting out nothing.
        auto* cell = grid->property("currentItem").value<QQuickItem*>();
        if (!cell)
            return false;
        saveAround(window, cell, QStringLiteral("focus-grid-cell-%1.png").arg(theme));

        // Opens the album on top of the grid, in the section selected above; the pop at the end
        // takes it away again.
        QQuickItem* list = openNewestAlbum(root, window);
        if (!list)
            return false;
        waitForArtwork(list);
        list->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        auto* row = list->property("currentItem").value<QQuickItem*>();
        if (!row)
            return false;
        saveAround(window, row, QStringLiteral("focus-track-row-%1.png").arg(theme));

        QQuickItem* slider = findItem(window->contentItem(), QLatin1String("volumeSlider"));
        if (!slider)
            return false;
        slider->forceActiveFocus(Qt::TabFocusReason);
        // The handle grows to its focused size.
        settle(400);
        saveAround(window, slider, QStringLiteral("focus-slider-%1.png").arg(theme));

        // The keyboard back where a click leaves it, so the later screens show no ring.
        window->contentItem()->forceActiveFocus(Qt::OtherFocusReason);
        root.routeManager().albumsStack()->pop();
        root.routeManager().select(shell::Section::Home);
        return true;
    }

    /// The window, and cut out of it the area around `item` (the item and a margin of its height).
    void saveAround(QQuickWindow* window, QQuickItem* item, const QString& name)
    {
        // The frame that draws the focus.
        QSignalSpy swapped{window, &QQuickWindow::frameSwapped};
        // Asks for a new frame, after the spy was set up so that its signal cannot be missed. A
        // frame that does not come within ten seconds is no failure; the picture is then taken all
        // the same.
        window->update();
        swapped.wait(10'000);
        save(window, name);
        const QImage whole = window->grabWindow();
        // The grabbed image is in device pixels while items are measured in logical ones. An image
        // 2560 wide from a window of 1280 gives a scale of 2, and a factor taken from the image
        // itself fits any screen.
        const qreal scale = whole.width() / qreal(window->width());
        // The item's height, kept between 24 and 64: a slider 16 high gets a margin of 24, a row
        // of 48 gets 48, and a cell of 240 gets 64. Small items keep some surroundings and large
        // ones do not take in half the window.
        const qreal margin = std::max<qreal>(24, std::min<qreal>(item->height(), 64));
        const QRectF around =
            item->mapRectToScene(QRectF{0, 0, item->width(), item->height()}).adjusted(-margin, -margin, margin, margin);
        // Rounded outwards to whole pixels and then cut to the image, because the margin may reach
        // past the window's edge. At scale 1 an area from -10 to 190 becomes 0 to 190.
        const QRect cut = QRectF{around.topLeft() * scale, around.size() * scale}.toAlignedRect() & whole.rect();
        QString close = name;
        // The cut-out lies beside the full picture under a name derived from it:
        // focus-slider-dark.png gives focus-slider-dark-close.png.
        close.replace(QLatin1String(".png"), QLatin1String("-close.png"));
        const QString path = QDir{m_folder}.filePath(close);
        if (whole.copy(cut).save(path))
            std::printf("%s\n", qPrintable(path));
        else
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    }

    void save(QQuickWindow* window, const QString& name)
    {
        // The pointer leaves the window first: a row the last click went to would show its hover.
        QEvent leave{QEvent::Leave};
        QCoreApplication::sendEvent(window, &leave);
        // Takes the window as it is now and waits for nothing, so the caller has to see to loads
        // and transitions beforehand. A file that cannot be written is reported on standard error
        // and does not change the stage's result; the paths that were written go to standard
        // output.
        const QImage image = window->grabWindow();
        const QString path = QDir{m_folder}.filePath(name);
        if (image.save(path))
            std::printf("%s\n", qPrintable(path));
        else
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    }

    // Has to exist before the first picture, because saving an image does not create folders.
    // main() makes it.
    QString m_folder;
    // The running test server, used for three things: the demo offer on the welcome page, the host
    // on the server page and the sign-in itself.
    QUrl m_server;
};

} // namespace

// Each theme runs in its own process, with its own portal stand-in.
int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QString theme;
    if (arguments.size() >= 2 && arguments.front() == QLatin1String("--theme")) {
        theme = arguments.at(1);
        arguments = arguments.mid(2);
    }
    const QString folder = !arguments.isEmpty() ? arguments.front() : QStringLiteral(SORVEL_SOURCE_DIR "/docs/screenshots");
    // Without a theme this process takes no pictures. It starts itself once for each theme, so a
    // core application, which gives the path of the executable, is all it needs.
    if (theme.isEmpty()) {
        QCoreApplication application{argc, argv};
        int failed = 0;
        // The two runs follow one another, as execute() returns when the child has ended; each can
        // then own the portal's name in turn. A result other than 0 counts as a failure, also the
        // negative ones for a child that crashed or did not start, and the dark run takes place
        // even if the light one failed.
        for (const QString& each : {QStringLiteral("light"), QStringLiteral("dark")})
            failed += QProcess::execute(QCoreApplication::applicationFilePath(), {QStringLiteral("--theme"), each, folder}) != 0;
        return failed ? 1 : 0;
    }

    // Has to be set before the application object is made, which is when the platform is chosen. A
    // value from outside is kept, so the tool can also be watched on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Made before the application and before any settings or library path is asked for, and
    // destroyed after them, so the files stay in the temporary folder throughout the run.
    app::tools::PrivateHome home;
    // The choice has to come before the first Qt Quick window. The software renderer draws without
    // a graphics card.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication application{argc, argv};
    QCoreApplication::setOrganizationName(QStringLiteral("Sorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Sorvel"));
    // As the app does: counted texts take their English forms from the catalogue.
    translations::install(QLocale{QLocale::English});
    // The desktop's choice comes through the portal, as on a desktop: a stand-in for it owns the portal's
    // name on this session bus (a private one, as scripts/with-test-services.sh gives).
    shell::tools::FakePortal portal{theme == QLatin1String("dark") ? 1u : 2u};
    if (!portal.running()) {
        std::fprintf(stderr, "the desktop portal's name is taken on this session bus: run the tool through "
                             "scripts/with-test-services.sh\n");
        return 1;
    }
    // A dark desktop pairs its colour scheme with the dark variant of its icon theme.
    if (theme == QLatin1String("dark"))
        QIcon::setThemeName(QStringLiteral("breeze-dark"));
    // The style has to be set before the engine loads the first page with controls, since it
    // cannot be changed after that.
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QIcon::setFallbackThemeName(QStringLiteral("breeze"));
    spdlog::set_level(spdlog::level::warn);

    QDir{}.mkpath(folder);
    // Declared before the shooter and so stopped after it has finished. An empty address means
    // that the start failed, which TestServer has reported already.
    app::tools::TestServer server{{QStringLiteral("--demo")}};
    if (server.url().isEmpty())
        return 1;
    // The tracks come 20 a page and slowly, so that the first-sync screen stays up with a count (the sync
    // publishes one every fifth page) while it is taken.
    server.control(QStringLiteral("/__control/fault"),
                   R"json({"path":"Items","query":"IncludeItemTypes=Audio","pageSizeCap":20,"delayMs":200,"count":17})json");
    Shooter shooter{folder, server.url()};
    if (!shooter.shoot(theme)) {
        std::fprintf(stderr, "the %s screens could not be made\n", qPrintable(theme));
        return 1;
    }
    return 0;
}
