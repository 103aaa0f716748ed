import QtQuick
import QtQuick.Controls
import QtQuick.Window

// The lyrics window: one, made when first asked for.
ApplicationWindow {
    id: lyrics
    objectName: "lyricsWindow"
    required property QtObject appState

    title: qsTr("View lyrics")
    width: 420
    height: 560

    function raiseWindow() {
        show()
        raise()
        requestActivate()
    }

    Label {
        anchors.centerIn: parent
        text: lyrics.appState.sessionState ? qsTr("Lyrics appear here.") : ""
        opacity: 0.65
    }
}
