pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Tracks
import Sorvel.Library
import Sorvel.Style

// One playlist: a header (its picture, else a mosaic of its covers; its name, the count and length of
// its entries, Play, Shuffle and the "More" menu with Download), then its entries in the playlist's order in the table of playlist entries: a double click or Return plays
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
        spacing: Style.margin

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
            // The Playlists screen's word for the same count, and the entries' length as an album gives it.
            subtitle: page.pageModel.summary(page.entryCount)
            playEnabled: page.entryCount > 0
            onPlay: page.pageModel.playAll()
            onShuffle: page.pageModel.shuffle()
            onOverflow: (button) => moreMenu.popup(button, 0, button.height)

            CoverMosaic {
                objectName: "playlistCover"
                anchors.fill: parent
                source: page.pageModel.artworkSource
                blurhash: page.pageModel.blurhash
                covers: page.pageModel.covers
                radius: Style.coverRadius
                surface: page.palette.base
                glyph: page.icons ? page.icons.name("music.note.list") : ""
            }
        }

        StyleMenu {
            id: moreMenu
            objectName: "playlistMenu"
            StyleMenuItem {
                objectName: "playlistMenuDownload"
                text: qsTr("Download")
                // Marked, the entry shows a check in its icon column: the playlist keeps downloaded.
                icon.name: page.pageModel.markedForDownload ? "checkmark" : page.icons ? page.icons.name("arrow.down.circle.dotted") : ""
                enabled: !page.pageModel.markedForDownload
                onTriggered: page.pageModel.download()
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
