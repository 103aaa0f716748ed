pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Sorvel.Shell
import Sorvel.Library
import Sorvel.Settings
import Sorvel.SignIn
import Sorvel.App
import Sorvel.Style

// The one main window. Its content follows the session: "Signing in" while the stored credentials are
// read, the sign-in host without a session, ContentView with one. Closing the window drops its content;
// showing it again builds the content anew, so the main view's start-up work runs again.
ApplicationWindow {
    id: window

    required property AppRoot app
    required property WindowState windowState
    required property PageModels pageModels
    required property ShellContext shellContext
    required property RouteManager routeManager
    required property IconTable icons
    required property SidebarModel sidebarModel
    required property AccountMenuModel accountMenu
    required property HelpMenuModel helpMenu
    required property WindowAlerts alerts
    required property ControlsMenuModel controlsMenu
    required property SignInFlow signInFlow
    required property SettingsPanes settingsPanes

    readonly property bool signedIn: windowState.signedIn
    // A session that exists already is kept on screen while the stored credentials are read again.
    readonly property bool signingIn: !signedIn && (!app.ready || windowState.signingIn)
    property bool sidebarShown: true

    title: "Sorvel"
    width: 1280
    height: 800
    // The narrowest layout of what the window shows: the main view's compact sidebar must be reachable.
    minimumWidth: shownContent && shownContent.minimumLayoutWidth > 0 ? shownContent.minimumLayoutWidth : 800
    // Whichever page the window shows; the sign-in host and the content view say how narrow they go.
    readonly property var shownContent: content.item
    minimumHeight: 600
    // A pane shown on a narrow window raises the minimum: the window grows with it rather than cut the pane
    // off (not every window manager applies a new minimum to a window already shown).
    onMinimumWidthChanged: if (width < minimumWidth) width = minimumWidth
    visible: true

    // Two menu bars, one per session state (a menu cannot be hidden in a menu bar).
    menuBar: ComponentHost {
        objectName: "menuBarLoader"
        component: window.signedIn ? signedInMenus : signedOutMenus
    }

    Component {
        id: signedOutMenus
        SignedOutMenuBar {
            app: window.app
        }
    }
    Component {
        id: signedInMenus
        SignedInMenuBar {
            app: window.app
            windowState: window.windowState
            accountMenu: window.accountMenu
            helpMenu: window.helpMenu
            sidebarModel: window.sidebarModel
            controlsMenu: window.controlsMenu
            onSettingsRequested: window.showSettingsWindow()
            onSidebarToggled: window.sidebarShown = !window.sidebarShown
        }
    }

    onClosing: app.windowClosed()

    // The size and position of the last run, and each change kept for the next.
    Component.onCompleted: {
        const last = app.placement.geometry
        if (last.width > 0 && last.height > 0) {
            x = last.x
            y = last.y
            width = Math.max(last.width, minimumWidth)
            height = Math.max(last.height, minimumHeight)
        }
        placementReady = true
    }
    property bool placementReady: false
    function keepPlacement() {
        if (placementReady && visibility === Window.Windowed)
            app.placement.geometry = Qt.rect(x, y, width, height)
    }
    onXChanged: keepPlacement()
    onYChanged: keepPlacement()
    onWidthChanged: keepPlacement()
    onHeightChanged: keepPlacement()

    function showSettingsWindow() {
        if (!signedIn)
            return
        settingsLoader.active = true
        const settings = settingsLoader.item as SettingsWindow
        settings.raiseWindow()
    }

    function showLyricsWindow() {
        lyricsLoader.active = true
        const lyrics = lyricsLoader.item as LyricsWindow
        lyrics.raiseWindow()
    }

    ComponentHost {
        id: content
        objectName: "windowContent"
        anchors.fill: parent
        active: window.visibility !== Window.Hidden
        component: window.signingIn ? signingInPage : (window.signedIn ? contentView : signInHost)
    }

    Component {
        id: signingInPage
        SigningInPage {}
    }

    Component {
        id: signInHost
        SignInHost {
            windowState: window.windowState
            signInFlow: window.signInFlow
        }
    }

    Component {
        id: contentView
        ContentView {
            windowState: window.windowState
            pageModels: window.pageModels
            shellContext: window.shellContext
            routeManager: window.routeManager
            icons: window.icons
            sidebarModel: window.sidebarModel
            nowPlaying: window.app.nowPlaying
            upNext: window.app.upNext
            sidebarShown: window.sidebarShown
            placement: window.app.placement
            onLyricsRequested: window.showLyricsWindow()
        }
    }

    // One settings window, made when first asked for; it goes with the session.
    ComponentHost {
        id: settingsLoader
        active: false
        component: SettingsWindow {
            settingsPanes: window.settingsPanes
            controlsMenu: window.controlsMenu
            app: window.app
            transientParent: window
            onClosing: settingsLoader.active = false
        }
    }
    Connections {
        target: window
        function onSignedInChanged() {
            // What showed the last account goes with it.
            if (!window.signedIn) {
                settingsLoader.active = false
                lyricsLoader.active = false
            }
        }
    }

    ComponentHost {
        id: lyricsLoader
        active: false
        component: LyricsWindow {
            windowState: window.windowState
            lyrics: window.app.lyrics
            nowPlaying: window.app.nowPlaying
            icons: window.icons
            controlsMenu: window.controlsMenu
            app: window.app
            onSettingsRequested: window.showSettingsWindow()
            onClosing: lyricsLoader.active = false
        }
    }

    // The alerts belong to the window, not to a page: one set by a sign-out that failed shows over the
    // sign-in pages that follow it.
    FlagDialog {
        objectName: "playbackErrorAlert"
        title: qsTr("Playback error")
        shown: window.alerts.playbackErrorShown
        onDismissed: window.alerts.dismissPlaybackError()
        Label {
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: window.alerts.playbackErrorText
        }
    }

    // A failed edit the user asked for ("Could not add to collection: …").
    FlagDialog {
        objectName: "appAlert"
        title: qsTr("Something went wrong")
        shown: window.windowState.alertText !== ""
        onDismissed: window.windowState.alertText = ""
        Label {
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: window.windowState.alertText
        }
    }

    FlagDialog {
        objectName: "notAllowedAlert"
        title: qsTr("Not allowed")
        shown: window.windowState.showForbiddenCollectionManagementAlert
        onDismissed: window.windowState.showForbiddenCollectionManagementAlert = false
        Label {
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTr("You do not have permission to manage collections on your Jellyfin server.")
        }
    }
}
