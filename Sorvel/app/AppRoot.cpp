/*
 * Builds the app's long-lived objects around one AppState, wires them together and puts the QML
 * window on top. The constructor makes the models and connects their signals; load() then hands
 * them to the engine as initial properties and finds the window, without which raise() does
 * nothing. Changes of session run through followSession(), which clears the pages at sign-out and
 * otherwise connects the session's playback manager to raise() and quit(). When the window closes,
 * the tray and busy() decide whether the process goes on. The window must be destroyed before the
 * objects its bindings read.
 */
#include "AppRoot.h"

#include "DataReader/StreamServices.h"
#include "Sorvel/integration/SearchIndexer.h"
#include "Sorvel/integration/TrayIcon.h"
#include "Sorvel/nowplaying/ApertiumTranslator.h"
#include "Sorvel/tracks/SongMenuModel.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/playback/DownloadManager.h"
#include "Sorvel/playback/Playback.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/session/SessionState.h"
#include "Sorvel/shell/AccountMenuModel.h"
#include "Sorvel/shell/ColorScheme.h"
#include "Sorvel/shell/ControlsMenuModel.h"
#include "Sorvel/shell/TrayMenuModel.h"
#include "BlurhashImage/ImageProviders.h"
#include "Sorvel/shell/HelpMenuModel.h"
#include "Sorvel/shell/IconTable.h"
#include "Sorvel/shell/RouteManager.h"
#include "Sorvel/shell/ShellContext.h"
#include "Sorvel/shell/SidebarModel.h"
#include "Sorvel/shell/WindowAlerts.h"
#include "Sorvel/shell/WindowState.h"
#include "Sorvel/library/PageModels.h"
#include "Sorvel/settings/SettingsPanes.h"
#include "Sorvel/signin/SignInFlow.h"
#include "SorvelLog/Log.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>

#include <malloc.h>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

// The QML modules are linked in as static plugins; without these references the linker may drop
// them, and their imports would fail when the window loads.
Q_IMPORT_QML_PLUGIN(Sorvel_AppPlugin)
Q_IMPORT_QML_PLUGIN(Sorvel_SessionPlugin)
Q_IMPORT_QML_PLUGIN(Sorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Sorvel_TracksPlugin)
Q_IMPORT_QML_PLUGIN(Sorvel_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Sorvel_SignInPlugin)
Q_IMPORT_QML_PLUGIN(Sorvel_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(VSliderPlugin)
Q_IMPORT_QML_PLUGIN(BlurhashImagePlugin)
Q_IMPORT_QML_PLUGIN(NowPlayingBarPlugin)
Q_IMPORT_QML_PLUGIN(Sorvel_NowPlayingPlugin)

namespace sorvel::app {
namespace {

// The logger is made at the first call and not during static initialisation, where the order
// between source files is not fixed.
const auto& rootLog()
{
    static const auto log = log::logger("SorvelApp");
    return log;
}

/// The sync's index step and sign-out reach the search index; the sessions' errors and breadcrumbs reach the
/// reporter (none: nowhere); every session's player streams through the one network thread and stream
/// folder of the app.
session::AppStateEnvironment wired(session::AppStateEnvironment environment, integration::SearchIndexer& indexer,
                                   shell::ErrorReporter* reporter)
{
    // Services that the caller has already put in are kept; new ones are made only when there are
    // none.
    if (!environment.session.streams)
        environment.session.streams = std::make_shared<audio::StreamServices>();
    // Both lambdas hold a reference to the indexer, so it has to outlive the AppState that
    // receives this environment.
    environment.session.updateSpotlightIndex = [&indexer] { indexer.reindex(); };
    environment.resetSpotlightIndex = [&indexer] { indexer.reset(); };
    // The lambdas keep the bare pointer and own nothing: the reporter must live as long as the
    // sessions that may call it. With no reporter the environment's own hooks stay as they came.
    if (reporter) {
        environment.session.reporting.captureError = [reporter](const std::exception& error) { reporter->captureError(error); };
        environment.session.reporting.addBreadcrumb = [reporter](const QString& category, const QString& message,
                                                                 const QJsonObject& data) {
            reporter->addBreadcrumb({.category = category, .message = message, .data = data});
        };
    }
    return environment;
}

} // namespace

// Members are initialised in the order the class declares them, whatever the order written here,
// and many take references to earlier ones. The indexer must read the persistence out of the
// environment before the environment is moved into the AppState; the route manager and the window
// state must exist before the page models. Check these dependencies before moving a member.
AppRoot::AppRoot(session::AppStateEnvironment environment, const Options& options, QObject* parent)
    : QObject{parent}
    , m_options{options}
    , m_indexer{std::make_unique<integration::SearchIndexer>(*environment.session.persistence)}
    , m_appState{std::make_unique<session::AppState>(wired(std::move(environment), *m_indexer, options.reporter))}
    , m_shellContext{std::make_unique<shell::ShellContext>(*m_appState, *m_indexer)}
    , m_routeManager{std::make_unique<shell::RouteManager>()}
    , m_icons{std::make_unique<shell::IconTable>()}
    , m_colorScheme{std::make_unique<shell::ColorScheme>(options.colorSchemePortal)}
    , m_placement{std::make_unique<shell::WindowPlacement>(m_appState->settings())}
    , m_sidebar{std::make_unique<shell::SidebarModel>(m_appState->persistence(), m_appState->settings(), *m_routeManager,
                                                      m_appState.get())}
    , m_accountMenu{std::make_unique<shell::AccountMenuModel>(*m_appState)}
    , m_helpMenu{std::make_unique<shell::HelpMenuModel>(shell::HelpLinks::fromBuild(), m_appState->supportMailUrl())}
    , m_alerts{std::make_unique<shell::WindowAlerts>(*m_appState)}
    , m_windowState{std::make_unique<shell::WindowState>(*m_appState)}
    , m_pageModels{std::make_unique<library::PageModels>(*m_appState, *m_routeManager, *m_windowState)}
    , m_controlsMenu{std::make_unique<shell::ControlsMenuModel>(m_appState->playback(), m_appState->settings())}
    , m_trayMenu{std::make_unique<shell::TrayMenuModel>(m_appState->playback())}
    , m_nowPlaying{std::make_unique<shell::NowPlayingController>(
          m_appState->playback(), *m_routeManager,
          shell::NowPlayingActions{shell::NowPlayingActions::appStateFavoriteToggle(*m_appState),
                                   [app = m_appState.get()] {
                                       app->setShowSettingsSheet(false);
                                       app->setShowNowPlayingSheet(false);
                                   }})}
    , m_upNext{std::make_unique<nowplaying::UpNextModel>(m_appState->persistence())}
    , m_signInFlow{std::make_unique<signin::SignInFlow>(m_appState->settings(), signin::SignInFlow::signingInto(*m_appState),
                                                        signin::SignInFlow::demoServerFromEnvironment())}
    , m_settingsPanes{std::make_unique<settings::SettingsPanes>(*m_appState)}
{
    m_pageModels->setRandomAlbumSeed(options.randomAlbumSeed);
    // The window decides when the app ends (windowClosed()), not the last window going.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // A sync and the index rebuild after it free tens of MB on worker threads, which the allocator would
    // otherwise keep in those threads' arenas for the life of the app.
    connect(m_indexer.get(), &integration::SearchIndexer::reindexed, this, [] { malloc_trim(0); });
    // Icons by freedesktop name, with Breeze where the desktop's theme lacks one.
    shell::IconTable::installIconTheme();
    // Everything that touches the reporter is set up inside this branch, so reportServerVersion()
    // can use the pointer without a check of its own.
    if (auto* reporter = m_options.reporter) {
        m_shellContext->setTagSink([reporter](const QString& key, const QString& value) { reporter->setTag(key, value); });
        connect(&m_appState->settings(), &model::Settings::serverVersionChanged, this, &AppRoot::reportServerVersion);
        connect(m_appState.get(), &session::AppState::sessionStateChanged, this, &AppRoot::reportServerVersion);
        // The signals tell only of later changes; this call covers a session and version that are
        // there already.
        reportServerVersion();
    }
    connect(m_appState.get(), &session::AppState::authChanged, this, &AppRoot::setReady);
    connect(m_appState.get(), &session::AppState::sessionStateChanged, this, &AppRoot::followSession);
    // The first handler opens the page of a search result, the second receives errors. Any kind
    // other than album or artist is treated as a playlist, so a new kind needs its own branch
    // here. Only an album also carries a track to highlight.
    m_appState->setSpotlightHandlers(
        [routes = m_routeManager.get()](const session::SpotlightDestination& to) {
            using Kind = session::SpotlightDestination::Kind;
            routes->navigate(to.kind == Kind::Album    ? shell::ActiveView::album(std::nullopt, to.id, to.highlightedTrackId)
                             : to.kind == Kind::Artist ? shell::ActiveView::artist(to.id)
                                                       : shell::ActiveView::playlist(to.id));
            rootLog()->info("a search result opened; the page shown is {}",
                            routes->selectedStack()->values().last().toString().toStdString());
        },
        [reporter = m_options.reporter](const std::exception& error) {
            if (reporter)
                reporter->captureError(error);
        });
    m_upNext->follow(m_appState->playback());
    auto* songMenu = new tracks::SongMenuModel(m_upNext.get());
    songMenu->setAppState(m_appState.get());
    songMenu->setRoutes(m_routeManager.get());
    // The menu does not change the queue itself; its request comes back to the queue model that
    // shows the menu.
    connect(songMenu, &tracks::SongMenuModel::removeFromQueueRequested, m_upNext.get(), &nowplaying::UpNextModel::remove);
    m_upNext->setMenuActions(songMenu);
    followLyrics();
    // The tray and a search both bring up the window here; a session's playback manager is
    // connected to the same slot in followSession().
    connect(m_trayMenu.get(), &shell::TrayMenuModel::showRequested, this, &AppRoot::raise);
    connect(m_appState.get(), &session::AppState::searchRequested, this, &AppRoot::raise);
    connect(m_trayMenu.get(), &shell::TrayMenuModel::quitRequested, this, &AppRoot::quit);
    // m_tray stays null when a tray is not wanted or the desktop has none, and windowClosed() goes
    // by that.
    if (m_options.tray && integration::TrayIcon::available()) {
        m_tray = std::make_unique<integration::TrayIcon>(
            QIcon::fromTheme(QStringLiteral("dev.vanto.Sorvel"), QIcon::fromTheme(QStringLiteral("audio-x-generic"))), *m_trayMenu);
    }
}

AppRoot::~AppRoot()
{
    // The window's bindings read the objects below; it goes first.
    unloadWindow();
}

// Has to run while the QML engine still exists, since the delegates released here belong to it.
// The null receiver takes in the pending deletions of all objects of this thread, not just the
// window's, and they happen before the call returns.
void AppRoot::unloadWindow()
{
    delete m_window;
    // A view that keeps delegates for reuse (the album grid, the queue) hands the kept ones, as it goes,
    // to the application object to be deleted later. Deleted after the engine that made them, they would
    // write into its freed memory at the application's end; they go now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The names must match the properties that the root object in Main.qml declares. The values are
// plain pointers to objects that stay owned here. The const_cast is needed because QML gets a
// non-const AppRoot from a const method.
QVariantMap AppRoot::windowProperties() const
{
    return {
        {QStringLiteral("app"), QVariant::fromValue(const_cast<AppRoot*>(this))},
        {QStringLiteral("shellContext"), QVariant::fromValue(m_shellContext.get())},
        {QStringLiteral("routeManager"), QVariant::fromValue(m_routeManager.get())},
        {QStringLiteral("icons"), QVariant::fromValue(m_icons.get())},
        {QStringLiteral("sidebarModel"), QVariant::fromValue(m_sidebar.get())},
        {QStringLiteral("accountMenu"), QVariant::fromValue(m_accountMenu.get())},
        {QStringLiteral("helpMenu"), QVariant::fromValue(m_helpMenu.get())},
        {QStringLiteral("alerts"), QVariant::fromValue(m_alerts.get())},
        {QStringLiteral("windowState"), QVariant::fromValue(m_windowState.get())},
        {QStringLiteral("pageModels"), QVariant::fromValue(m_pageModels.get())},
        {QStringLiteral("controlsMenu"), QVariant::fromValue(m_controlsMenu.get())},
        {QStringLiteral("signInFlow"), QVariant::fromValue(m_signInFlow.get())},
        {QStringLiteral("settingsPanes"), QVariant::fromValue(m_settingsPanes.get())},
    };
}

// The import path, image providers, colour scheme and initial properties all come before
// engine.load(), because Main.qml is instantiated during that call and its bindings may use them
// at once. Returns false when no root object is a window, which includes a file that failed to
// load.
bool AppRoot::load(QQmlApplicationEngine& engine)
{
    engine.addImportPath(QStringLiteral("qrc:/"));
    // Artwork addresses come from the signed-in session's client; QML only names item, type and tag.
    blurhashimage::installImageProviders(engine, m_appState->images(),
                                         std::make_shared<blurhashimage::ClientArtworkAddresses>([appState = m_appState.get()] {
                                             // Looked up on each call and not stored, so that
                                             // artwork follows a change of account; signed out,
                                             // there is no client and the result is null.
                                             auto* session = appState->sessionState();
                                             return session ? session->client() : nullptr;
                                         }));
    m_colorScheme->serve(engine);
    engine.setInitialProperties(windowProperties());
    engine.load(QUrl{QStringLiteral("qrc:/Sorvel/App/Main.qml")});
    for (QObject* object : engine.rootObjects()) {
        if (auto* window = qobject_cast<QQuickWindow*>(object)) {
            m_window = window;
            break;
        }
    }
    if (!m_window)
        return false;
    m_colorScheme->follow(m_window);
    // Start-up time is measured to this line (bench_ui).
    connect(m_shellContext.get(), &shell::ShellContext::mainViewAppeared, this, [this] {
        // A connection that ends itself after one frame. The lambda needs its own connection
        // handle, which exists only once connect() has returned, so both share it through a
        // pointer filled in afterwards. With this object as context the slot runs in its thread,
        // even where frames are swapped on a render thread.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(m_window, &QQuickWindow::frameSwapped, this, [once] {
            disconnect(*once);
            rootLog()->info("first frame of the main view");
        });
    });
    // A session that began before the window was told that raising is impossible, or was not
    // followed at all if it was there from the start; this call brings it up to date.
    followSession();
    return true;
}

// A language set in the options wins. Otherwise the two-letter code of the system's language is
// used, for instance "de" on a German system.
void AppRoot::followLyrics()
{
    // Translated on this machine, into the language of the system's locale.
    const QString language = !m_options.lyricsLanguage.isEmpty()
                                 ? m_options.lyricsLanguage
                                 : QLocale::languageToCode(QLocale::system().language(), QLocale::ISO639Part1);
    m_lyrics = std::make_unique<nowplaying::LyricsController>(nowplaying::LyricsEnvironment::of(
        *m_appState, [nowPlaying = m_nowPlaying.get()](double seconds) { nowPlaying->seek(seconds); },
        nowplaying::TranslationSetup{std::make_shared<nowplaying::ApertiumTranslator>(), language}));
    const auto follow = [this] { m_lyrics->setTrackId(m_nowPlaying->trackId()); };
    // The controller is the context object, so the connection ends with it and the lambda cannot
    // run on a destroyed one.
    connect(m_nowPlaying.get(), &shell::NowPlayingController::trackChanged, m_lyrics.get(), follow);
    // trackChanged reports later changes only; a track that is already current is taken over here.
    follow();
}

// Goes one way: the first change of sign-in state sets it, later ones find it set, and
// readyChanged is emitted once at most.
void AppRoot::setReady()
{
    if (m_ready)
        return;
    m_ready = true;
    emit readyChanged();
}

// Runs at each change of session and once more from load(), so it must bear being repeated for the
// same session.
void AppRoot::followSession()
{
    auto* session = m_appState->sessionState();
    if (!session) {
        // The pages of the account that went are not the next one's.
        m_routeManager->reset();
        return;
    }
    auto& playback = session->playbackManager();
    playback.setCanRaise(m_window != nullptr);
    // Quitting is offered only if there is a function to end the process, since quit() would
    // otherwise do no more than log.
    playback.setCanQuit(bool(m_options.endProcess));
    // A unique connection keeps a second run for the same manager from raising or quitting twice.
    // Qt can compare member functions only, so a lambda in place of the slot would lose this.
    connect(&playback, &playback::PlaybackManager::raiseRequested, this, &AppRoot::raise, Qt::UniqueConnection);
    connect(&playback, &playback::PlaybackManager::quitRequested, this, &AppRoot::quit, Qt::UniqueConnection);
}

// The window may be hidden, covered or merely without focus, and each of the three calls deals
// with one of these. The signal is sent only when there was a window to bring up.
void AppRoot::raise()
{
    if (!m_window)
        return;
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
    emit raised();
}

void AppRoot::quit()
{
    rootLog()->info("quit");
    if (m_options.endProcess)
        m_options.endProcess();
}

void AppRoot::reportServerVersion()
{
    // Only a signed-in session's server has a version worth telling.
    const auto version = m_appState->sessionState() ? m_appState->settings().value(model::keys::serverVersion) : std::nullopt;
    // Without a session or a known version an empty string is sent, so that the version of an
    // earlier server is not left standing.
    m_options.reporter->setTag(QStringLiteral("jellyfin.version"), version ? version->description() : QString{});
}

// Loading counts as playing, so closing the window while a track is still being fetched does not
// end the app. Downloads that wait in the queue count like running ones. Paused with no downloads
// is not busy.
bool AppRoot::busy() const
{
    const auto* session = m_appState->sessionState();
    if (!session)
        return false;
    const auto status = m_appState->playback().status();
    const bool playing = status == player::PlaybackStatus::Playing || status == player::PlaybackStatus::Loading;
    const auto& downloads = session->downloadManager();
    return playing || downloads.activeCount() > 0 || downloads.queuedCount() > 0;
}

// With a tray icon the app goes on whatever it is doing, and the tray menu can show the window
// again or quit.
void AppRoot::windowClosed()
{
    if (m_tray)
        return;
    // Without a tray the app stays only while it plays or downloads, reachable by MPRIS and a second start.
    if (!busy())
        quit();
}

} // namespace sorvel::app
