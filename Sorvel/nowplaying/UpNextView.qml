pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.Tracks
import Sorvel.NowPlaying
import Sorvel.Style

// The queue list of the inspector: one row per queued item, in the order the player takes them. A
// double click or Return on a row plays it; a right click, the menu key or Shift+F10 opens the song
// menu of its track. Up/Down, Page Up/Down, Home and End move the selection.
ListView {
    id: list
    required property UpNextModel upNext

    model: list.upNext
    clip: true
    // Hidden while nothing is queued: then the focus stays with the pane, which shows.
    focus: visible
    activeFocusOnTab: true
    currentIndex: -1
    boundsBehavior: Flickable.StopAtBounds
    keyNavigationEnabled: true
    reuseItems: true
    Accessible.role: Accessible.List
    Accessible.name: qsTr("Up Next")
    ScrollBar.vertical: StyleScrollBar {}

    // Only the rows on screen (and a margin) have their tracks read.
    function reportShown() {
        const first = list.indexAt(0, list.contentY)
        const last = list.indexAt(0, list.contentY + list.height - 1)
        list.upNext.setVisibleRows(first < 0 ? 0 : first, last < 0 ? first + Math.ceil(list.height / Style.trackRowHeight) : last)
    }
    onContentYChanged: reportShown()
    onHeightChanged: reportShown()
    onCountChanged: reportShown()

    // As in the song tables: Return plays the selected row; keypad Enter is left to the list.
    Keys.onReturnPressed: list.upNext.activate(list.currentIndex)
    Keys.onPressed: (event) => {
        const page = Math.max(1, Math.floor(list.height / Style.trackRowHeight) - 1)
        const menuKey = event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))
        if (event.key === Qt.Key_PageDown) list.currentIndex = Math.min(list.count - 1, list.currentIndex + page)
        else if (event.key === Qt.Key_PageUp) list.currentIndex = Math.max(0, list.currentIndex - page)
        else if (event.key === Qt.Key_Home) list.currentIndex = 0
        else if (event.key === Qt.Key_End) list.currentIndex = list.count - 1
        else if (menuKey && list.currentItem) list.currentItem.openMenu(list.currentItem.width / 2, list.currentItem.height / 2)
        else return
        event.accepted = true
    }
    // Arriving by the keyboard, the first row is selected so that the arrows act at once.
    onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0

    delegate: ItemDelegate {
        id: row
        required property int index
        required property string trackId
        required property bool hasTrack
        required property string title
        required property string artists
        required property string durationText
        required property url artworkSource
        required property string blurhash

        objectName: "upNextRow" + index
        width: ListView.view.width
        height: Style.trackRowHeight
        highlighted: ListView.isCurrentItem
        padding: 0
        leftPadding: Style.gapLarge
        rightPadding: Style.gapLarge
        Accessible.role: Accessible.ListItem
        Accessible.name: row.artists.length > 0 ? qsTr("%1, %2").arg(row.title).arg(row.artists) : row.title
        Accessible.selected: row.highlighted
        /// The row the open song menu acts on: a ring marks it (a right click selects nothing).
        readonly property bool menuOpen: songMenu.visible && songMenu.rowIndex === row.index
        /// Where the open song menu's right edge is to stay left of (in the row), so that the duration
        /// stays in sight. Bound: a menu opened before the row has laid out its track moves with it.
        readonly property real menuRightLimit: content.x + content.durationItem.x - Style.gapSmall
        onMenuRightLimitChanged: if (row.menuOpen) songMenu.keepLeftOf(row.menuRightLimit)
        background: Rectangle {
            color: row.highlighted ? row.palette.highlight : row.hovered ? Style.hoverFill : Style.none
            // On the highlight fill: inside it, in the fill's text colour, so that it reads.
            FocusRing {
                objectName: "keyboardRing"
                shown: list.activeFocus && row.highlighted
                anchors.margins: Style.focusRingWidth
                radius: 2
                border.color: Style.focusOnAccent
            }
            // Inside the row, so that the window's edge and the rows beside it leave it whole.
            FocusRing {
                objectName: "menuRing"
                shown: row.menuOpen
                anchors.margins: Style.focusRingWidth
                radius: 2
            }
        }

        function openMenu(x, y) {
            // A row whose track is not in the store has no menu.
            if (row.hasTrack && list.upNext.menuActions) {
                songMenu.trackId = row.trackId
                songMenu.rowIndex = row.index
                songMenu.model.queueRow = row.index
                // Towards the list's leading side: the row's duration, and the window's edge beyond it,
                // stay in sight.
                songMenu.wantedX = x
                songMenu.rightLimit = row.menuRightLimit
                songMenu.popup(row, songMenu.leftFor(songMenu.width), y)
            }
        }

        // One area for both, so a double click is seen whatever the row's own button handling does.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: function(mouse) {
                // As in the song tables: a right click opens the row's menu without selecting it.
                if (mouse.button === Qt.LeftButton) {
                    list.currentIndex = row.index
                    list.forceActiveFocus()
                }
                if (mouse.button === Qt.RightButton)
                    row.openMenu(mouse.x, mouse.y)
            }
            onDoubleClicked: list.upNext.activate(row.index)
        }

        contentItem: UpNextRowContent {
            id: content
            visible: row.hasTrack
            title: row.title
            artists: row.artists
            durationText: row.durationText
            artworkSource: row.artworkSource
            blurhash: row.blurhash
            titleColor: row.highlighted ? row.palette.highlightedText : row.palette.text
            inkColor: row.highlighted ? row.palette.highlightedText : row.palette.text
        }
    }

    SongMenu {
        id: songMenu
        objectName: "upNextSongMenu"
        /// The row it was opened for.
        property int rowIndex: -1
        // The app hands the up-next list a song menu; the list's C++ holds it as any object.
        model: list.upNext.menuActions as SongMenuModel
        // The pane runs to the window's edge: the menu keeps clear of it.
        margins: Style.gapSmall
        onClosed: rowIndex = -1
        /// Where it was asked to open, and where its right edge is to stay left of (in the row).
        property real wantedX: 0
        property real rightLimit: 0
        function leftFor(menuWidth) { return Math.max(0, Math.min(wantedX, rightLimit - menuWidth)) }
        function keepLeftOf(limit) {
            rightLimit = limit
            x = leftFor(width)
        }
        // The entries of the row come in as it opens: the menu keeps its right edge clear as it widens.
        onWidthChanged: if (visible) x = leftFor(width)
    }
}
