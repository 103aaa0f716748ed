pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Sorvel.NowPlaying
import Sorvel.Shell
import Sorvel.App

// The lyrics window: one, made when first asked for, light or dark as the app is. It shows the playing
// track's lyrics while signed in; opening it asks for them, closing it drops them.
ApplicationWindow {
    id: lyricsWindow
    objectName: "lyricsWindow"
    required property WindowState windowState
    required property LyricsController lyrics
    required property NowPlayingController nowPlaying
    required property IconTable icons
    required property ControlsMenuModel controlsMenu
    required property AppRoot app

    signal settingsRequested()

    // The track whose lyrics show, as a desktop names a document.
    title: nowPlaying.hasTrack && nowPlaying.title !== "" ? qsTr("%1 – Lyrics").arg(nowPlaying.title) : qsTr("View lyrics")
    width: 720
    height: 640
    minimumWidth: 640
    minimumHeight: 480

    // Light or dark as the desktop chooses, like the main window.
    Component.onCompleted: ColorScheme.follow(lyricsWindow)

    function raiseWindow() {
        show()
        raise()
        requestActivate()
    }

    WindowShortcuts {
        controlsMenu: lyricsWindow.controlsMenu
        app: lyricsWindow.app
        onSettingsRequested: lyricsWindow.settingsRequested()
    }
    Shortcut {
        sequence: "Escape"
        onActivated: lyricsWindow.close()
    }

    onVisibleChanged: lyricsWindow.lyrics.active = visible
    Component.onDestruction: lyricsWindow.lyrics.active = false

    LyricsView {
        anchors.fill: parent
        visible: lyricsWindow.windowState.signedIn
        controller: lyricsWindow.lyrics
        nowPlaying: lyricsWindow.nowPlaying
        // Minimised counts as not shown: the lines stop following the position.
        shown: lyricsWindow.visible && lyricsWindow.visibility !== Window.Minimized
        icons: lyricsWindow.icons
        onCloseRequested: lyricsWindow.close()
    }
}
