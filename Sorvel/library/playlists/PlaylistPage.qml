import QtQuick
import QtQuick.Controls
import Sorvel.Shell
import Sorvel.Tracks
import Sorvel.Library

// One playlist's songs in the playlist's order; a click or Return plays the playlist from that song.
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

    background: Rectangle { color: page.palette.base }

    contentItem: TrackList {
        objectName: "playlistTrackList"
        appState: page.appState
        icons: page.icons
        routes: page.routes
        source: TrackListModel.Playlist
        sourceId: pageModel.playlistId
        playlistStyle: true
        showQuickPlay: false
        searchEnabled: false
        playsOnActivate: false
        onTrackActivated: (trackId, position) => pageModel.play(position, trackId)
        header: Component {
            TrackListHeader {
                objectName: "playlistHeader"
                coverSource: pageModel.artworkSource
                blurhash: pageModel.blurhash
                title: pageModel.title
                hasArtist: false
                appState: page.appState
                routes: page.routes
            }
        }
    }
}
