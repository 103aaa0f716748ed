import QtQuick
import QtQuick.Controls
import Sorvel.Shell
import Sorvel.Tracks
import Sorvel.Library

// One playlist's entries in the playlist's order, in the table of playlist entries: a double click or
// Return plays the playlist from that entry, a right click opens its song menu, the playing entry is
// marked. The page holds the playlist's order: a header click asks for another, which it does not take.
Control {
    id: page
    padding: 0
    property var activeView
    property IconTable icons
    property QtObject appState: null
    property RouteManager routes: null
    readonly property string heading: pageModel.title

    PlaylistPageModel {
        id: pageModel
        appState: page.appState
        playlistId: page.activeView ? page.activeView.id : ""
    }

    PlaylistItemsTableModel {
        id: entries
        appState: page.appState
        playlistId: pageModel.playlistId
        // The page plays, naming no source: the history of that play names no playlist.
        playsOnActivate: false
        onActivated: (trackIds, index) => pageModel.play(index, trackIds[index])
    }

    background: Rectangle { color: page.palette.base }

    contentItem: SongsTableView {
        objectName: "playlistItemsTable"
        model: entries
    }
}
