import QtQuick
import QtQuick.Controls

// Where the selected section's pages go.
Pane {
    id: slot
    required property QtObject appState
    signal lyricsRequested()
    padding: 0
    background: Rectangle { color: palette.base }
    Accessible.role: Accessible.Pane
    Accessible.name: qsTr("Section")
}
