pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.Tracks
import Sorvel.Library
import Sorvel.Shell

// The Songs and Favorite songs destinations: the song table in the screen's stored order, a header
// click storing a new one; a double click or Return plays from the row.
Control {
    id: page
    padding: 0
    property var activeView
    property IconTable icons
    property RouteManager routes
    /// The screen's stored order (its favourites flag matches `favorites`).
    required property SongsScreenModel model
    /// The song table (its favourites-only flag matches `favorites`).
    required property SongsTableModel table
    /// The rows' song menu.
    required property SongMenuModel songMenu
    property bool favorites: false
    property string heading: favorites ? qsTr("Favorite songs") : qsTr("Songs")

    Binding { target: page.table; property: "sortOrder"; value: page.model.sortOrder }
    Connections {
        target: page.table
        function onSortRequested(column) { page.model.sortBy(column) }
    }

    contentItem: SongsTableView {
        objectName: page.favorites ? "favoriteSongsView" : "songsView"
        model: page.table
        menuModel: page.songMenu
    }
}
