import QtQuick
import QtQuick.Controls
import Sorvel.Tracks

// The Songs destination: every song of the enabled libraries; a header click picks the order.
Control {
    id: page
    padding: 0
    property QtObject appState: null
    property string heading: qsTr("Songs")

    SongsTableModel {
        id: songs
        appState: page.appState
        onSortRequested: function(column) { songs.sortColumn = column }
    }

    contentItem: SongsTableView {
        objectName: "songsView"
        model: songs
    }
}
