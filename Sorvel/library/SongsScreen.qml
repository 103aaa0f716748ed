import QtQuick
import QtQuick.Controls
import Sorvel.Tracks
import Sorvel.Library

// The Songs and Favorite songs destinations: the song table in the screen's stored order, a header
// click storing a new one; a double click or Return plays from the row.
Control {
    id: page
    padding: 0
    property var activeView
    property var icons
    property var routes
    property QtObject appState: null
    property bool favorites: false
    property string heading: favorites ? qsTr("Favorite songs") : qsTr("Songs")

    SongsScreenModel {
        id: screen
        appState: page.appState
        favorites: page.favorites
    }

    SongsTableModel {
        id: songs
        appState: page.appState
        favoritesOnly: page.favorites
        sortOrder: screen.sortOrder
        onSortRequested: function(column) { screen.sortBy(column) }
    }

    contentItem: SongsTableView {
        objectName: page.favorites ? "favoriteSongsView" : "songsView"
        model: songs
    }
}
