pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.Shell
import Sorvel.Style

// A sidebar row's menu: Play and Shuffle for the rows that play, "Hide from sidebar" for the rows that hide.
StyleMenu {
    id: menu
    required property SidebarModel sidebarModel
    /// The row the menu was opened for; null once that row is gone.
    property SidebarRow row: null
    readonly property bool plays: row !== null && row.hasMenu
    readonly property bool hides: row !== null && row.canHide

    objectName: "rowMenu"
    StyleMenuItem {
        text: qsTr("Play")
        icon.name: "media-playback-start"
        enabled: menu.plays
        height: menu.plays ? implicitHeight : 0
        visible: menu.plays
        onTriggered: menu.sidebarModel.play(menu.row.index)
    }
    StyleMenuItem {
        text: qsTr("Shuffle")
        icon.name: "media-playlist-shuffle"
        enabled: menu.plays
        height: menu.plays ? implicitHeight : 0
        visible: menu.plays
        onTriggered: menu.sidebarModel.shuffle(menu.row.index)
    }
    MenuSeparator {
        visible: menu.plays && menu.hides
        height: visible ? implicitHeight : 0
    }
    StyleMenuItem {
        text: qsTr("Hide from sidebar")
        icon.name: "view-hidden"
        enabled: menu.hides
        height: menu.hides ? implicitHeight : 0
        visible: menu.hides
        onTriggered: menu.sidebarModel.hide(menu.row.index)
    }
}
