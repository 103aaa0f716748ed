pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl

// A menu bar whose titles are marked only while their menu is open or the pointer is over them: after
// Escape or a click elsewhere no title stays highlighted. A disabled menu's title is dimmed and does
// not open. Fill it with StyleMenus.
MenuBar {
    id: bar

    delegate: MenuBarItem {
        id: title
        /// The title is marked: its menu shows, or the pointer is over it.
        readonly property bool marked: enabled && ((menu !== null && menu.visible) || hovered)

        enabled: menu === null || menu.enabled
        opacity: enabled ? 1 : Style.disabledOpacity
        padding: Style.unit + 2
        leftPadding: Style.gapSmall + 2
        rightPadding: Style.gapSmall + 2

        contentItem: IconLabel {
            text: title.text
            font: title.font
            display: title.display
            color: title.marked ? title.palette.highlightedText : title.palette.windowText
        }
        background: Rectangle {
            objectName: "menuBarTitleMark"
            radius: Style.unit
            color: title.palette.highlight
            visible: title.marked
        }
    }
}
