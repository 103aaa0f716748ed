pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import BlurhashImage
import Sorvel.Shell
import Sorvel.Tracks
import Sorvel.Library
import Sorvel.Style

// One playlist: a header (its cover, name, the count of its entries, Play and Shuffle), then its
// entries in the playlist's order in the table of playlist entries: a double click or Return plays
// the playlist from that entry, a right click opens its song menu, the playing entry is marked. The
// page holds the playlist's order: a header click asks for another, which it does not take.
Control {
    id: page
    padding: 0
    property var activeView
    property IconTable icons
    /// The page model (PageModels.pageModel for the playlist) and its entries (PageModels.playlistItems).
    required property PlaylistPageModel model
    required property PlaylistItemsTableModel entries
    /// The rows' song menu.
    required property SongMenuModel songMenu
    property RouteManager routes: null
    readonly property string heading: pageModel.title
    /// The entries the table shows.
    readonly property int entryCount: table.table.rows

    readonly property PlaylistPageModel pageModel: page.model

    // The page plays, naming no source: the history of that play names no playlist.
    Binding { target: page.entries; property: "playsOnActivate"; value: false }
    Connections {
        target: page.entries
        function onActivated(trackIds, index) { page.pageModel.play(index, trackIds[index]) }
    }

    background: Rectangle { color: page.palette.base }

    contentItem: ColumnLayout {
        spacing: Style.gapLarge

        PageHeader {
            id: header
            objectName: "playlistHeader"
            Layout.fillWidth: true
            Layout.maximumWidth: Style.contentMaxWidth
            Layout.leftMargin: Style.margin
            Layout.rightMargin: Style.margin
            Layout.topMargin: Style.margin
            coverSize: Style.headerCoverMin
            surface: page.palette.base
            title: page.pageModel.title
            // The Playlists screen's word for the same count.
            subtitle: qsTr("%n track(s)", "", page.entryCount)
            playEnabled: page.entryCount > 0
            overflowVisible: false
            onPlay: page.pageModel.playAll()
            onShuffle: page.pageModel.shuffle()

            BlurhashImage {
                objectName: "playlistCover"
                anchors.fill: parent
                source: page.pageModel.artworkSource
                blurhash: page.pageModel.blurhash
            }
        }

        SongsTableView {
            id: table
            objectName: "playlistItemsTable"
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: page.entries
            menuModel: page.songMenu
        }
    }
}
