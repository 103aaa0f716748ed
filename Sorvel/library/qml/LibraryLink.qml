pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Sorvel.Style

// One row of the Library page, 30 px high: the category's icon (the sidebar's glyph) in the accent and its
// label in the headline size; the whole row a link, with the rows' hover fill.
ItemDelegate {
    id: link
    required property string label
    required property string iconName
    implicitHeight: Style.sidebarRowHeight
    leftPadding: Style.gapSmall
    rightPadding: Style.gapSmall
    topPadding: 0
    bottomPadding: 0
    Accessible.name: label
    background: Rectangle {
        radius: Style.buttonRadius
        color: link.down ? Style.pressFill : link.hovered ? Style.hoverFill : Style.none
    }

    contentItem: RowLayout {
        spacing: Style.gap
        IconImage {
            objectName: "libraryLinkIcon"
            Layout.preferredWidth: Style.iconSize
            Layout.preferredHeight: Style.iconSize
            Layout.alignment: Qt.AlignVCenter
            name: link.iconName
            sourceSize.width: Style.iconSize
            sourceSize.height: Style.iconSize
            color: link.palette.highlight
        }
        Label {
            objectName: "libraryLinkLabel"
            Layout.fillWidth: true
            text: link.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Style.headlineFont
            color: link.palette.text
        }
    }
}
