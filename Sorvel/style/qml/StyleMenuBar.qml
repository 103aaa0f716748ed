pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl

// A menu bar whose titles are marked only while their menu is open or the pointer is over them: after
// Escape or a click elsewhere no title stays highlighted. Fill it with StyleMenus.
MenuBar {
    id: bar

    delegate: MenuBarItem {
        id: title
        /// The title is marked: its menu shows, or the pointer is over it.
        readonly property bool marked: (menu !== null && menu.visible) || hovered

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
