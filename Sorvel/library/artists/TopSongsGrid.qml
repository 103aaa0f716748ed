pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import BlurhashImage
import Sorvel.Shell
import Sorvel.Style
import Sorvel.Library

// The artist's most played songs in columns of four, side by side, scrolling sideways and coming to
// rest at a column's edge. The columns share the page's column: as many as fit at `columnMinWidth`,
// stretched to its edge, `columnGap` apart. The grid itself reaches one gap past that edge, so that it
// holds whole cells: let its parent clip it at the edge plus `rowInset` (the rows' fill reaches that far
// out, the covers and texts stay on the column's lines). A click plays the list from that song; the
// playing song is tinted.
GridView {
    id: grid
    required property IconTable icons
    /// The page model: plays and queues the songs, tells the playing one.
    required property ArtistPageModel page
    /// The width the columns share (the page's readable column).
    property real shelfWidth: 300
    readonly property int rows: Math.min(count, 4)

    flow: GridView.FlowTopToBottom
    /// The least a column is wide, and the gap between two.
    readonly property int columnMinWidth: 300
    readonly property int columnGap: Style.margin
    /// How far a row's hover fill reaches past its cover and texts, on either side.
    readonly property int rowInset: Style.gapSmall
    /// The columns the shelf shows at once, and the width each gets.
    readonly property int shownColumns: Math.max(1, Math.floor((shelfWidth + columnGap) / (columnMinWidth + columnGap)))
    readonly property real columnWidth: Math.max(0, (shelfWidth - (shownColumns - 1) * columnGap) / shownColumns)
    width: shownColumns * cellWidth
    cellWidth: columnWidth + columnGap
    cellHeight: Style.trackRowHeight
    implicitHeight: rows * cellHeight

    /// Scrolls by what the shelf shows, whole columns at a time, towards `direction` (1 on, -1 back).
    function scrollColumns(direction) {
        const end = originX + contentWidth - width
        contentX = Math.max(originX, Math.min(end, contentX + direction * shownColumns * cellWidth))
    }
    snapMode: GridView.SnapToRow
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.HorizontalFlick
    interactive: contentWidth > width
    ScrollBar.horizontal: StyleScrollBar {}

    delegate: Item {
        id: cell
        objectName: "topSongCell"
        required property int index
        required property string trackId
        required property string title
        required property string subtitle
        required property url artwork
        required property string blurhash
        required property bool lastInColumn
        width: grid.columnWidth
        height: grid.cellHeight

        ListRow {
            id: row
            objectName: "topSongRow"
            readonly property int index: cell.index
            readonly property string trackId: cell.trackId
            readonly property string title: cell.title
            readonly property string subtitle: cell.subtitle
            readonly property bool lastInColumn: cell.lastInColumn
            readonly property bool current: trackId.length > 0 && trackId === grid.page.currentTrackId
            // What of the column the shelf shows while it moves (the edge may cut a column): the texts
            // keep inside it and elide there, never cut.
            readonly property real shownLeft: Math.max(0, grid.contentX - cell.x)
            readonly property real shownRight: Math.min(cell.width, grid.contentX + grid.shelfWidth - cell.x)
            x: -grid.rowInset
            width: cell.width + 2 * grid.rowInset
            height: cell.height
            leftPadding: grid.rowInset
            rightPadding: grid.rowInset
            Accessible.name: title
            onClicked: grid.page.playTopSong(index)
            // A right click opens the menu and nothing else: the area takes the press, so the row's own
            // click, which plays, never sees it.
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.RightButton
                onClicked: menu.popup()
            }
            Menu {
                id: menu
                MenuItem { text: qsTr("Details"); icon.name: grid.icons.name("info.circle"); onTriggered: grid.page.showDetails(row.index) }
                MenuSeparator {}
                MenuItem { text: qsTr("Play next"); icon.name: grid.icons.name("text.line.first.and.arrowtriangle.forward"); onTriggered: grid.page.playNext(row.index) }
                MenuItem { text: qsTr("Play later"); icon.name: grid.icons.name("text.line.last.and.arrowtriangle.forward"); onTriggered: grid.page.playLater(row.index) }
            }

            contentItem: RowLayout {
                id: line
                spacing: row.spacing
                Item {
                    id: cover
                    Layout.preferredWidth: Style.rowCoverSize
                    Layout.preferredHeight: Style.rowCoverSize
                    Layout.alignment: Qt.AlignVCenter
                    BlurhashImage {
                        objectName: "topSongArtwork"
                        anchors.fill: parent
                        source: cell.artwork
                        blurhash: cell.blurhash
                        radius: Style.rowCoverRadius
                    }
                }
                ColumnLayout {
                    id: texts
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    // Where the texts start in the column, before any margin (the row's content lies on
                    // the column's lines).
                    readonly property real start: cover.Layout.preferredWidth + line.spacing
                    Layout.leftMargin: Math.max(0, row.shownLeft - start)
                    Layout.rightMargin: Math.max(0, cell.width - row.shownRight)
                    spacing: 0
                    Item { Layout.fillHeight: true }
                    Label {
                        objectName: "topSongTitle"
                        Layout.fillWidth: true
                        // Not `visible`: the layout would move the lines as they come and go.
                        opacity: texts.width > Style.iconSize ? 1 : 0
                        text: row.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: row.current ? Style.accent : row.palette.windowText
                    }
                    Label {
                        objectName: "topSongLine"
                        Layout.fillWidth: true
                        opacity: texts.width > Style.iconSize ? Style.secondaryOpacity : 0
                        text: row.subtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: Style.captionFont
                        color: row.current ? Style.accent : row.palette.windowText
                    }
                    Item { Layout.fillHeight: true }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 1
                        color: row.palette.mid
                        opacity: 0.5
                        visible: !row.lastInColumn
                    }
                }
            }
        }
    }
}
