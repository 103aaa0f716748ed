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
        else if (menuKey && list.currentItem) list.currentItem.openMenu()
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

        function openMenu() {
            // A row whose track is not in the store has no menu.
            if (row.hasTrack && list.upNext.menuActions) {
                songMenu.trackId = row.trackId
                songMenu.rowIndex = row.index
                songMenu.model.queueRow = row.index
                songMenu.openBeside(row)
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
                    row.openMenu()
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
            surface: row.highlighted ? row.palette.highlight : row.palette.window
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
        /// Opened left of the pane: then it never covers the row it acts on (moved up or down to stay
        /// in the window, it still stands beside the row); below the row where the window leaves no
        /// room on the left.
        property bool beside: true
        function besideX() { return -width - Style.gapSmall }
        function openBeside(row) {
            const left = row.mapToItem(null, 0, 0).x
            beside = left + besideX() >= margins
            if (beside)
                popup(row, besideX(), 0)
            else
                popup(row, 0, row.height)
        }
        // The entries of the row come in as it opens: the menu keeps its right edge clear as it widens.
        onWidthChanged: if (visible && beside) x = besideX()
    }
}
