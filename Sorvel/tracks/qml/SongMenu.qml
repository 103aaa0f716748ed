import QtQuick
import QtQuick.Controls
import Sorvel.Tracks

// The menu of one track of a song table (or of another list of tracks); every entry works on trackId.
Menu {
    id: menu
    /// A SongsTableModel, or the SongMenuActions of a list that is not a song table.
    required property QtObject model
    property string trackId

    MenuItem { objectName: "menuDownload"; text: qsTr("Download"); onTriggered: menu.model.download(menu.trackId) }
    MenuSeparator {}
    MenuItem { objectName: "menuPlayNext"; text: qsTr("Play next"); onTriggered: menu.model.playNext(menu.trackId) }
    MenuItem { objectName: "menuPlayLater"; text: qsTr("Play later"); onTriggered: menu.model.playLater(menu.trackId) }
    MenuSeparator {}
    MenuItem { objectName: "menuFavorite"; text: qsTr("Favorite"); onTriggered: menu.model.toggleFavorite(menu.trackId) }
    MenuItem { objectName: "menuIgnore"; text: qsTr("Ignore"); onTriggered: menu.model.toggleIgnore(menu.trackId) }
}
