import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Style

// A page whose screen is still to come: its icon on a soft tile, its name and what it will show.
Control {
    id: page
    padding: 0
    required property IconTable icons
    property string heading
    property string symbol
    property string detail

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 12

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 96
            Layout.preferredHeight: 96
            radius: 22
            color: Style.faded(page.palette.highlight, 0.14)
            IconImage {
                anchors.centerIn: parent
                name: page.icons.name(page.symbol)
                sourceSize.width: 48
                sourceSize.height: 48
                color: page.palette.highlight
            }
        }

        Label {
            objectName: "pageHeading"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: page.heading
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pointSize: Style.titleSize
            font.weight: Font.DemiBold
        }

        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: page.detail
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            opacity: Style.secondaryOpacity
        }
    }
}
