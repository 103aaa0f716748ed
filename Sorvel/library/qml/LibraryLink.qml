pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Style

// One row of the Library page: an accent icon, the label in the headline size, the whole row a link.
ItemDelegate {
    id: link
    required property IconTable icons
    required property string label
    required property string symbol
    implicitHeight: 38
    leftPadding: 4
    Accessible.name: label
    background: Rectangle {
        color: link.down || link.hovered ? Style.pressFill : Style.none
    }

    contentItem: RowLayout {
        spacing: 12
        IconImage {
            Layout.preferredWidth: 24
            Layout.alignment: Qt.AlignVCenter
            name: link.icons.name(link.symbol)
            sourceSize.width: 20
            sourceSize.height: 20
            fillMode: Image.Pad
            color: link.palette.highlight
        }
        Label {
            Layout.fillWidth: true
            text: link.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Style.headlineFont
        }
    }
}
