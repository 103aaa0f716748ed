pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl

// A choice among a few, in the secondary button's look: the current choice and a down arrow; a click
// opens `menu` (the owner's StyleMenu of checkable entries, the current one checked) under it.
SecondaryButton {
    id: control

    property Menu menu: null

    rightPadding: Style.gapSmall
    onClicked: if (control.menu) control.menu.popup(control, 0, control.height)

    contentItem: Item {
        implicitWidth: label.implicitWidth + Style.gapSmall + arrow.width
        implicitHeight: Math.max(label.implicitHeight, arrow.height)
        Label {
            id: label
            objectName: "comboLabel"
            anchors.left: parent.left
            anchors.right: arrow.left
            anchors.rightMargin: Style.gapSmall
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignLeft
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: control.ink
            elide: Text.ElideRight
        }
        IconImage {
            id: arrow
            objectName: "comboIndicator"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: Style.iconSize
            height: Style.iconSize
            sourceSize: Qt.size(Style.iconSize, Style.iconSize)
            name: "arrow-down"
            color: control.ink
        }
    }
}
