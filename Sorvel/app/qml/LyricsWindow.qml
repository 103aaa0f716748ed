import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Sorvel.NowPlaying

// The lyrics window: one, made when first asked for, always dark. It shows the playing track's lyrics
// while signed in; opening it asks for them, closing it drops them.
ApplicationWindow {
    id: lyricsWindow
    objectName: "lyricsWindow"
    required property QtObject appState
    required property LyricsController lyrics
    required property QtObject nowPlaying
    required property QtObject icons

    title: qsTr("View lyrics")
    width: 720
    height: 640
    minimumWidth: 640
    minimumHeight: 480
    color: "black"

    // Dark whatever the desktop's appearance.
    palette.window: "#1c1c1e"
    palette.windowText: "#f2f2f4"
    palette.base: "#1e1f22"
    palette.alternateBase: "#26272a"
    palette.text: "#f2f2f4"
    palette.button: "#35363a"
    palette.buttonText: "#f2f2f4"
    palette.brightText: "#ffffff"
    palette.highlight: "#3d8bd8"
    palette.highlightedText: "#ffffff"
    palette.toolTipBase: "#1e1f22"
    palette.toolTipText: "#f2f2f4"
    palette.placeholderText: "#8a8b90"
    palette.mid: "#4a4b50"
    palette.dark: "#c8c8cc"
    palette.light: "#44454a"
    palette.midlight: "#3a3b40"
    palette.shadow: "#000000"

    function raiseWindow() {
        show()
        raise()
        requestActivate()
    }

    onVisibleChanged: lyricsWindow.lyrics.active = visible
    Component.onDestruction: lyricsWindow.lyrics.active = false

    LyricsView {
        anchors.fill: parent
        visible: lyricsWindow.appState.sessionState !== null
        controller: lyricsWindow.lyrics
        nowPlaying: lyricsWindow.nowPlaying
        // Minimised counts as not shown: the lines stop following the position.
        shown: lyricsWindow.visible && lyricsWindow.visibility !== Window.Minimized
        translateIcon: lyricsWindow.icons.name("translate")
    }
}
