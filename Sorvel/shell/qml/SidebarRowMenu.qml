pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.Shell
import Sorvel.Style

// A sidebar row's menu: Play and Shuffle for the rows that play, Download for a playlist not yet kept,
// "Hide from sidebar" for the rows that hide. Its icons are the theme's, through the icon table, at 16 px.
StyleMenu {
    id: menu
    required property SidebarModel sidebarModel
    required property IconTable icons
    /// The row the menu was opened for; null once that row is gone.
    property SidebarRow row: null
    readonly property bool plays: row !== null && row.hasMenu
    readonly property bool downloads: row !== null && row.canDownload
    readonly property bool hides: row !== null && row.canHide

    objectName: "rowMenu"
    StyleMenuItem {
        objectName: "rowMenuPlay"
        text: qsTr("Play")
        icon.name: menu.icons.name("play.fill")
        enabled: menu.plays
        height: menu.plays ? implicitHeight : 0
        visible: menu.plays
        onTriggered: menu.sidebarModel.play(menu.row.index)
    }
    StyleMenuItem {
        objectName: "rowMenuShuffle"
        text: qsTr("Shuffle")
        icon.name: menu.icons.name("shuffle")
        enabled: menu.plays
        height: menu.plays ? implicitHeight : 0
        visible: menu.plays
        onTriggered: menu.sidebarModel.shuffle(menu.row.index)
    }
    MenuSeparator {
        visible: menu.plays && menu.downloads
        height: visible ? implicitHeight : 0
    }
    StyleMenuItem {
        objectName: "rowMenuDownload"
        text: qsTr("Download")
        icon.name: menu.icons.name("arrow.down.circle")
        enabled: menu.downloads
        height: menu.downloads ? implicitHeight : 0
        visible: menu.downloads
        onTriggered: menu.sidebarModel.download(menu.row.index)
    }
    MenuSeparator {
        visible: (menu.plays || menu.downloads) && menu.hides
        height: visible ? implicitHeight : 0
    }
    StyleMenuItem {
        objectName: "rowMenuHide"
        text: qsTr("Hide from sidebar")
        icon.name: menu.icons.name("eye.slash")
        enabled: menu.hides
        height: menu.hides ? implicitHeight : 0
        visible: menu.hides
        onTriggered: menu.sidebarModel.hide(menu.row.index)
    }
}
