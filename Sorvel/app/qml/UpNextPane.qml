import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.NowPlaying

// The up-next pane beside the section, shown while the queue is toggled on.
Pane {
    id: pane
    required property UpNextModel upNext
    padding: 0
    topPadding: 16
    background: Rectangle { color: palette.window }
    Accessible.role: Accessible.Pane
    Accessible.name: qsTr("Up Next")

    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        Label {
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            text: qsTr("Up Next")
            font.pixelSize: Qt.application.font.pixelSize * 1.25
            font.weight: Font.DemiBold
        }
        Label {
            objectName: "upNextEmpty"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            visible: pane.upNext.count === 0
            wrapMode: Text.Wrap
            text: qsTr("Nothing is queued.")
            opacity: 0.65
        }
        UpNextView {
            objectName: "upNextList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: pane.upNext.count > 0
            upNext: pane.upNext
        }
        Item {
            Layout.fillHeight: true
            visible: pane.upNext.count === 0
        }
    }
}
