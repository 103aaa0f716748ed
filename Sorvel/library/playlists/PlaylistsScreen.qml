pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Library
import Sorvel.Tracks
import Sorvel.Style

// The Playlists screen: every playlist by sort name with its artwork, number of tracks and length; a
// row opens the playlist. Empty playlists are listed unless the menu hides them.
Control {
    id: screen
    padding: 0
    property var activeView
    property IconTable icons
    /// The page model (PageModels.pageModel for the destination).
    required property PlaylistsScreenModel model
    property RouteManager routes: null
    readonly property string heading: qsTr("Playlists")

    readonly property PlaylistsScreenModel screenModel: screen.model

    /// The section's toolbar shows it: the menu that shows or hides the empty playlists.
    readonly property Component toolbarItem: toolbarParts.button
    ShowEmptyToolbarItem {
        id: toolbarParts
        buttonName: "playlistsMoreButton"
        icons: screen.icons
        toggleText: screen.screenModel.toggleText
        onToggled: screen.screenModel.toggleShowEmpty()
    }

    background: Rectangle { color: screen.palette.base }

    contentItem: ColumnLayout {
        spacing: 0

        EmptyState {
            objectName: "playlistsEmptyState"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: screen.screenModel.empty
            icons: screen.icons
            title: qsTr("No playlists")
            symbol: "music.note.list"
            description: qsTr("It looks like your library doesn't have any playlists.")
        }

        ListView {
            id: list
            objectName: "playlistsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !screen.screenModel.empty
            clip: true
            topMargin: Style.gapSmall
            model: screen.screenModel.playlists
            keyNavigationEnabled: false
            activeFocusOnTab: true
            focus: true
            currentIndex: -1
            Accessible.role: Accessible.List
            Accessible.name: qsTr("Playlists")
            ScrollBar.vertical: StyleScrollBar {}
            Keys.onPressed: (event) => listKeys.press(event)
            ListKeys {
                id: listKeys
                view: list
                titleRole: "name"
                onActivate: (row) => list.itemAtIndex(row).clicked()
            }

            // The collections' row, with the playlist's picture or the mosaic of its covers.
            delegate: CollectionRow {
                id: row
                required property int index
                required property string playlistId
                required property string name
                required property string duration
                required subtitle
                required artworkSource
                required blurhash
                required covers
                objectName: "playlistRow_" + index
                width: ListView.view.width
                icons: screen.icons
                title: row.name
                detail: row.duration
                glyph: screen.icons ? screen.icons.name("music.note.list") : ""
                highlighted: ListView.isCurrentItem && list.activeFocus
                onActivated: if (screen.routes) screen.routes.navigate(screen.routes.destination(Destination.Playlist, playlistId))
            }
        }
    }
}
