pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.Shell
import Sorvel.Library
import Sorvel.Style

// The album grid every album listing uses.
//
//   AlbumGrid {
//       model: someAlbumListModel     // an AlbumListModel (makeAlbumListModel() in C++, or
//                                     // AlbumsScreenModel.albums): roles albumId, title, artistLine,
//                                     // yearLine, favorite, artworkSource, blurhash, dragData
//       icons: page.icons             // IconTable (required)
//       models: page.models           // PageModels: makes the album menu's model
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
// Keys: the arrows move by cell, Home/End to the first and last, Return opens the album, the menu
// key or Shift+F10 opens its menu; the cell keeps a ring while the grid has the focus. A grid that
// does not scroll brings the cell into view in the page's Flickable.
GridView {
    id: grid
    required property IconTable icons
    /// Makes the album menu's model.
    required property PageModels models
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

    Accessible.role: Accessible.List
    Accessible.name: qsTr("Albums")

    /// The slot the keyboard is on, if any.
    readonly property AlbumSlot currentSlot: currentItem as AlbumSlot
    Keys.onReturnPressed: if (currentSlot) grid.openAlbum(currentSlot.albumId)
    Keys.onEnterPressed: if (currentSlot) grid.openAlbum(currentSlot.albumId)
    Keys.onPressed: function(event) {
        const moves = [Qt.Key_Left, Qt.Key_Right, Qt.Key_Up, Qt.Key_Down]
        if (grid.count === 0)
            return
        if (event.key === Qt.Key_Home) {
            grid.currentIndex = 0
        } else if (event.key === Qt.Key_End) {
            grid.currentIndex = grid.count - 1
        } else if (grid.currentIndex < 0 && moves.indexOf(event.key) >= 0) {
            // The first arrow press shows where the keyboard is.
            grid.currentIndex = 0
        } else if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            if (grid.currentSlot)
                grid.openMenu(grid.currentSlot.albumId, grid.currentSlot.cell,
                              Qt.point(16, grid.currentSlot.cell.coverSide - 16))
        } else {
            return
        }
        event.accepted = true
    }
    onCurrentIndexChanged: Qt.callLater(grid.revealCurrent)
    onActiveFocusChanged: if (activeFocus) Qt.callLater(grid.revealCurrent)

    /// The Flickable the grid sits in when it does not scroll itself.
    function outerFlickable() {
        for (let p = grid.parent; p; p = p.parent)
            if (p.contentY !== undefined && p.contentHeight !== undefined && p.interactive !== undefined)
                return p
        return null
    }
    function revealCurrent() {
        if (grid.currentIndex < 0)
            return
        grid.positionViewAtIndex(grid.currentIndex, GridView.Contain)
        const flick = grid.scrolls || !grid.activeFocus ? null : grid.outerFlickable()
        const item = grid.currentItem
        if (!flick || !item)
            return
        const top = item.mapToItem(flick.contentItem, 0, 0).y
        if (top < flick.contentY)
            flick.contentY = Math.max(0, top)
        else if (top + item.height > flick.contentY + flick.height)
            flick.contentY = Math.min(Math.max(0, flick.contentHeight - flick.height), top + item.height - flick.height)
    }

    ScrollBar.vertical: StyleScrollBar {
        policy: grid.scrolls ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
    }

    delegate: AlbumSlot {
        width: grid.cellWidth
        height: grid.cellHeight
        layout: layout
        icons: grid.icons
        secondaryTitle: grid.secondaryTitle
        keyboardFocus: grid.activeFocus && GridView.isCurrentItem
        onActivated: grid.openAlbum(albumId)
        onMenuRequested: (item, position) => grid.openMenu(albumId, item, position)
    }

    // The album menu, made at its first use: a grid that is only looked at costs no menu.
    // (An Instantiator: Qt 6.4's createObject() refuses a bound file's component.)
    property AlbumMenu albumMenu: null
    function openMenu(albumId, item, position) {
        menuMaker.active = true
        grid.albumMenu.albumId = albumId
        grid.albumMenu.popup(item, position)
    }
    Instantiator {
        id: menuMaker
        active: false
        onObjectAdded: (index, object) => grid.albumMenu = object as AlbumMenu
        AlbumMenu {
            objectName: "albumMenu"
            parent: grid
            icons: grid.icons
            model: grid.models.albumMenu(grid)
        }
    }
}
