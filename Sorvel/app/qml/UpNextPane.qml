import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The up-next pane beside the section, shown while the queue is toggled on.
Pane {
    id: pane
    padding: 16
    background: Rectangle { color: palette.window }
    Accessible.role: Accessible.Pane
    Accessible.name: qsTr("Up Next")

    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        Label {
            text: qsTr("Up Next")
            font.pixelSize: Qt.application.font.pixelSize * 1.25
            font.weight: Font.DemiBold
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: qsTr("Nothing is queued.")
            opacity: 0.65
        }
        Item { Layout.fillHeight: true }
    }
}
