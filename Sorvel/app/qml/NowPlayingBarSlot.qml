import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The 80-pixel bar under the main view, where the now-playing controls go.
Pane {
    padding: 12
    background: Rectangle {
        color: palette.window
        Rectangle {
            width: parent.width
            height: 1
            color: palette.mid
            opacity: 0.5
        }
    }
    Accessible.role: Accessible.ToolBar
    Accessible.name: qsTr("Now playing")

    RowLayout {
        anchors.fill: parent
        spacing: 12
        Rectangle {
            Layout.preferredWidth: 56
            Layout.preferredHeight: 56
            radius: 6
            color: palette.mid
            opacity: 0.35
        }
        Label {
            Layout.fillWidth: true
            text: qsTr("Not playing")
            opacity: 0.65
            elide: Text.ElideRight
        }
    }
}
