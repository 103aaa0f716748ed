pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.NowPlaying
import Sorvel.Style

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
        // Text, not Label: a Label reads as static text once a screen reader listens.
        Text {
            objectName: "upNextHeading"
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            text: qsTr("Up Next")
            color: Style.windowText
            font.pointSize: Style.headlineSize
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Label {
            objectName: "upNextEmpty"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            visible: pane.upNext.count === 0
            wrapMode: Text.Wrap
            text: qsTr("Nothing is queued.")
            opacity: Style.secondaryOpacity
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
