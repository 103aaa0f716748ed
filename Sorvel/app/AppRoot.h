#pragma once
// The composition root of the desktop app: it builds the shared objects and the view models once, with
// their dependencies, and hands them to the window (Main.qml) as required properties. It also owns what
// lives beside the window: the tray, the raise and quit requests, and the rule for closing the window.
// Main thread.

#include "Sorvel/shell/NowPlayingController.h"
#include "Sorvel/nowplaying/UpNextModel.h"
#include "Sorvel/nowplaying/LyricsController.h"

#include "Sorvel/shell/ColorScheme.h"
#include "Sorvel/shell/WindowPlacement.h"
#include "Sorvel/shell/ErrorReporter.h"

#include <QCoreApplication>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QQmlApplicationEngine;
#include <QQuickWindow>

namespace sorvel::model {
class PersistenceManager;
class Settings;
} // namespace sorvel::model
namespace sorvel::session {
class AppState;
struct AppStateEnvironment;
} // namespace sorvel::session
namespace sorvel::shell {
class AccountMenuModel;
class ControlsMenuModel;
class TrayMenuModel;
class HelpMenuModel;
class IconTable;
class SidebarModel;
class LibraryIndexer;
class RouteManager;
class ShellContext;
class WindowAlerts;
class WindowState;
} // namespace sorvel::shell
namespace sorvel::integration {
class SearchIndexer;
class TrayIcon;
} // namespace sorvel::integration
namespace sorvel::library {
class PageModels;
}
namespace sorvel::signin {
class SignInFlow;
}
namespace sorvel::settings {
class SettingsPanes;
}

namespace sorvel::app {

class AppRoot : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the composition root")
    /// False until the stored credentials have been read (the window shows "Signing in" meanwhile).
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    /// What the now-playing bar shows and does.
    Q_PROPERTY(sorvel::shell::NowPlayingController* nowPlaying READ nowPlaying CONSTANT)
    Q_PROPERTY(sorvel::nowplaying::UpNextModel* upNext READ upNext CONSTANT)
    Q_PROPERTY(sorvel::nowplaying::LyricsController* lyrics READ lyrics CONSTANT)
    /// Light or dark, as the desktop chooses; every window of the app follows it.
    Q_PROPERTY(sorvel::shell::ColorScheme* colorScheme READ colorScheme CONSTANT)
    Q_PROPERTY(sorvel::shell::WindowPlacement* placement READ placement CONSTANT)
public:
    struct Options {
        /// Show a tray icon when the desktop has a tray.
        bool tray = true;
        /// Where the scope tags go (the server's version, the network's reachability); none: nowhere.
        shell::ErrorReporter* reporter = nullptr;
        /// The language lyrics are translated into (ISO 639-1); empty: the system locale's.
        QString lyricsLanguage;
        /// Where the desktop portal's colour scheme is read (tests name a stand-in of their own).
        shell::ColorScheme::Portal colorSchemePortal;
        /// Seeds Home's random album, so that each run shows the same one (the screenshots); none: random.
        std::optional<quint32> randomAlbumSeed;
        /// Ends the process; tests watch it in place of ending theirs.
        std::function<void()> endProcess = [] { QCoreApplication::quit(); };
    };

    AppRoot(session::AppStateEnvironment environment, const Options& options, QObject* parent = nullptr);
    ~AppRoot() override;

    session::AppState& appState() const { return *m_appState; }
    shell::RouteManager& routeManager() const { return *m_routeManager; }
    shell::SidebarModel& sidebarModel() const { return *m_sidebar; }

    /// Loads the window into `engine`. False when it could not be made.
    bool load(QQmlApplicationEngine& engine);
    /// Deletes the window load() made, and what its views left to be deleted later; called while the
    /// engine still stands (the destructor does it too, for a root that goes first).
    void unloadWindow();
    QQuickWindow* window() const { return m_window; }

    bool ready() const { return m_ready; }
    /// The stored credentials have been read (or a sign-in made the session).
    void setReady();

    /// Shows the main window (building its content anew when it was closed) and brings it forward.
    Q_INVOKABLE void raise();
    /// Ends the app.
    Q_INVOKABLE void quit();
    /// The main window was closed: the app stays while a tray icon is there (or, without one, while it
    /// plays or downloads) and ends otherwise.
    Q_INVOKABLE void windowClosed();

    integration::TrayIcon* tray() const { return m_tray.get(); }
    integration::SearchIndexer& indexer() const { return *m_indexer; }

    shell::NowPlayingController* nowPlaying() const { return m_nowPlaying.get(); }
    nowplaying::UpNextModel* upNext() const { return m_upNext.get(); }
    nowplaying::LyricsController* lyrics() const { return m_lyrics.get(); }
    shell::ColorScheme* colorScheme() const { return m_colorScheme.get(); }
    shell::WindowPlacement* placement() const { return m_placement.get(); }

signals:
    void readyChanged();
    /// The window was asked to come forward (tests).
    void raised();

private:
    QVariantMap windowProperties() const;
    void followSession();
    void followLyrics();
    bool busy() const;
    void reportServerVersion();

    Options m_options;
    // Before the application state, whose sync and sign-out call it, and gone after it.
    std::unique_ptr<integration::SearchIndexer> m_indexer;
    std::unique_ptr<session::AppState> m_appState;
    std::unique_ptr<shell::ShellContext> m_shellContext;
    std::unique_ptr<shell::RouteManager> m_routeManager;
    std::unique_ptr<shell::IconTable> m_icons;
    std::unique_ptr<shell::ColorScheme> m_colorScheme;
    std::unique_ptr<shell::WindowPlacement> m_placement;
    std::unique_ptr<shell::SidebarModel> m_sidebar;
    std::unique_ptr<shell::AccountMenuModel> m_accountMenu;
    std::unique_ptr<shell::HelpMenuModel> m_helpMenu;
    std::unique_ptr<shell::WindowAlerts> m_alerts;
    std::unique_ptr<shell::WindowState> m_windowState;
    std::unique_ptr<library::PageModels> m_pageModels;
    std::unique_ptr<shell::ControlsMenuModel> m_controlsMenu;
    std::unique_ptr<shell::TrayMenuModel> m_trayMenu;
    std::unique_ptr<shell::NowPlayingController> m_nowPlaying;
    std::unique_ptr<nowplaying::UpNextModel> m_upNext;
    std::unique_ptr<nowplaying::LyricsController> m_lyrics;
    std::unique_ptr<signin::SignInFlow> m_signInFlow;
    std::unique_ptr<settings::SettingsPanes> m_settingsPanes;
    std::unique_ptr<integration::TrayIcon> m_tray;
    QPointer<QQuickWindow> m_window;
    bool m_ready = false;
};

} // namespace sorvel::app
