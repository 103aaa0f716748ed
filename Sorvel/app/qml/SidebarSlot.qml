import QtQuick
import QtQuick.Controls

// Where the sidebar of library sections goes.
Pane {
    padding: 0
    background: Rectangle { color: palette.window }
    Accessible.role: Accessible.Pane
    Accessible.name: qsTr("Sidebar")
}
