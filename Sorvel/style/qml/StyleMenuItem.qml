pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl

// A menu entry: a 16 px icon column (the entry's icon, a check mark when checked, else empty), the label
// left-aligned, the shortcut right-aligned in secondary text (`shortcut`, or its action's).
MenuItem {
    id: control

    property var shortcut: action ? action.shortcut : undefined
    readonly property string shortcutLabel: shortcut !== undefined && shortcut !== null ? Style.shortcutText(shortcut) : ""
    /// What the icon column shows: the check mark of a checked entry, else the entry's icon.
    readonly property string iconName: checkable ? (checked ? "checkmark" : "") : icon.name
    readonly property color ink: highlighted || down ? palette.highlightedText : palette.text

    implicitWidth: Math.max(Style.menuMinWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(Style.menuItemHeight, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: Style.gapSmall
    rightPadding: Style.gapSmall
    topPadding: Style.unit
    bottomPadding: Style.unit
    icon.width: Style.iconSize
    icon.height: Style.iconSize
    opacity: enabled ? 1 : Style.disabledOpacity

    indicator: Item {}
    arrow: Item {}

    contentItem: Item {
        id: look
        // The parts are made the first time the entry's menu shows: the menu bar's menus and the row menus
        // that a page declares are mostly never opened, and cost only their entries until they are.
        readonly property bool wanted: control.menu !== null && control.menu.visible
        property Item parts: null
        implicitWidth: parts ? parts.implicitWidth : 0
        implicitHeight: parts ? parts.implicitHeight : Style.iconSize
        onWantedChanged: if (wanted) make()
        Component.onCompleted: if (wanted) make()
        function make() {
            if (look.parts)
                return
            // Through an incubator: a component keeps the state of its last createObject() until it goes.
            const incubator = partsComponent.incubateObject(look, {}, Qt.Synchronous)
            if (incubator.status === Component.Loading)
                incubator.forceCompletion()
            look.parts = incubator.object
        }

        Component {
            id: partsComponent
            Item {
                readonly property real arrowWidth: control.subMenu ? Style.iconSize + Style.gapSmall : 0
                width: look.width
                height: look.height
                implicitWidth: iconColumn.width + Style.gapSmall + label.implicitWidth
                               + (shortcutText.text.length > 0 ? Style.margin + shortcutText.implicitWidth : 0) + arrowWidth
                implicitHeight: Math.max(Style.iconSize, label.implicitHeight)

                IconImage {
                    id: iconColumn
                    objectName: "menuIcon"
                    width: Style.iconSize
                    height: Style.iconSize
                    anchors.verticalCenter: parent.verticalCenter
                    sourceSize: Qt.size(Style.iconSize, Style.iconSize)
                    name: control.iconName
                    color: control.ink
                }
                Label {
                    id: label
                    objectName: "menuLabel"
                    x: iconColumn.width + Style.gapSmall
                    width: (shortcutText.text.length > 0 ? shortcutText.x - Style.margin : parent.width - parent.arrowWidth) - x
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignLeft
                    text: control.text
                    // Names of users, servers and albums are text, never markup.
                    textFormat: Text.PlainText
                    font: control.font
                    color: control.ink
                    elide: Text.ElideRight
                }
                Label {
                    id: shortcutText
                    objectName: "menuShortcut"
                    x: parent.width - parent.arrowWidth - width
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignRight
                    text: control.shortcutLabel
                    font: control.font
                    color: control.ink
                    opacity: Style.secondaryOpacity
                }
                IconImage {
                    visible: control.subMenu !== null
                    width: Style.iconSize
                    height: Style.iconSize
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    sourceSize: Qt.size(Style.iconSize, Style.iconSize)
                    name: control.mirrored ? "go-previous" : "go-next"
                    color: control.ink
                }
            }
        }
    }

    background: Rectangle {
        implicitWidth: Style.menuMinWidth
        implicitHeight: Style.menuItemHeight
        radius: Style.unit
        color: control.palette.highlight
        visible: control.down || control.highlighted
    }
}
