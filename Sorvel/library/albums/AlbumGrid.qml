import QtQuick
import QtQuick.Controls
import Sorvel.Shell
import Sorvel.Library

// The album grid every album listing uses.
//
//   AlbumGrid {
//       model: someAlbumListModel     // an AlbumListModel (makeAlbumListModel() in C++, or
//                                     // AlbumsScreenModel.albums): roles albumId, title, artistLine,
//                                     // yearLine, favorite, artworkSource, blurhash, dragData
//       icons: page.icons             // IconTable (required)
//       appState: page.appState       // runs the album menu's operations
//       routes: page.routes           // a click pushes the album's page (no album artist, no track)
//       secondaryTitle: "artist"      // the cells' second line: "artist" (default) or "year"
//       scrolls: true                 // false: no scrolling of its own; implicitHeight is then the
//                                     // whole content's height, for a grid inside a page's Flickable
//   }
//
// Columns: as many as fit at 150 or more wide, 16 apart, each cell at most 200 wide, the row centred
// (AlbumGridLayout). Cells are built only for the rows in view. A click on a cell opens the album; a
// right click on a cover opens the album menu (AlbumMenu); a cell drags out as the album's id under
// "dev.vanto.Sorvel.AlbumId" (the sidebar's collections take it). `albumActivated(albumId)` is
// emitted on each click, before the page is pushed.
GridView {
    id: grid
    required property IconTable icons
    property QtObject appState: null
    property RouteManager routes: null
    property string secondaryTitle: "artist"
    property bool scrolls: true
    readonly property alias columns: layout.columns
    readonly property alias coverSide: layout.cellWidth

    signal albumActivated(string albumId)

    function openAlbum(albumId) {
        grid.albumActivated(albumId)
        if (grid.routes)
            grid.routes.navigate(grid.routes.destination(Destination.Album, albumId))
    }

    AlbumGridLayout {
        id: layout
        width: grid.width
    }
    FontMetrics { id: metrics }

    cellWidth: layout.slotWidth
    // 4 above and below each cell, and the rows' own gap.
    cellHeight: Math.ceil(4 + layout.cellWidth + 8 + metrics.height * 1.9 + 2 + 4 + 8)
    interactive: scrolls
    implicitHeight: scrolls ? 400 : contentHeight
    boundsBehavior: Flickable.StopAtBounds
    clip: scrolls
    reuseItems: true
    activeFocusOnTab: true
    keyNavigationEnabled: true
    currentIndex: -1

    Keys.onReturnPressed: if (currentItem) grid.openAlbum(currentItem.albumId)
    Keys.onEnterPressed: if (currentItem) grid.openAlbum(currentItem.albumId)

    ScrollBar.vertical: ScrollBar {
        policy: grid.scrolls ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
    }

    delegate: Item {
        id: slot
        required property int index
        required property string albumId
        required property string title
        required property string artistLine
        required property string yearLine
        required property bool favorite
        required property url artworkSource
        required property string blurhash
        required property string dragData

        width: grid.cellWidth
        height: grid.cellHeight

        AlbumCell {
            objectName: "albumCell:" + slot.albumId
            x: layout.offsetInSlot(slot.index % layout.columns)
            y: 4
            coverSide: layout.cellWidth
            icons: grid.icons
            albumId: slot.albumId
            title: slot.title
            secondLine: grid.secondaryTitle === "year" ? slot.yearLine : slot.artistLine
            favorite: slot.favorite
            artworkSource: slot.artworkSource
            blurhash: slot.blurhash
            dragData: slot.dragData
            onActivated: grid.openAlbum(slot.albumId)
            onMenuRequested: (position) => grid.openMenu(slot.albumId, this, position)
        }
    }

    // The album menu, made at its first use: a grid that is only looked at costs no menu.
    property AlbumMenu albumMenu: null
    function openMenu(albumId, item, position) {
        if (!grid.albumMenu)
            grid.albumMenu = menuComponent.createObject(grid)
        grid.albumMenu.albumId = albumId
        grid.albumMenu.popup(item, position)
    }
    Component {
        id: menuComponent
        AlbumMenu {
            objectName: "albumMenu"
            icons: grid.icons
            appState: grid.appState
        }
    }
}
