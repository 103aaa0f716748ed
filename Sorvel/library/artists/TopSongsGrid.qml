pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import BlurhashImage
import Sorvel.Shell
import Sorvel.Style
import Sorvel.Library

// The artist's most played songs in columns of four, side by side, scrolling sideways and coming to
// rest at a column's edge. A click plays the list from that song; the playing song is tinted.
GridView {
    id: grid
    required property IconTable icons
    /// The page model: plays and queues the songs, tells the playing one.
    required property ArtistPageModel page
    readonly property int rows: Math.min(count, 4)

    flow: GridView.FlowTopToBottom
    /// A column's width and the gap after it: columns exactly 300 wide, 2 apart.
    readonly property int columnWidth: 300
    readonly property int columnGap: 2
    cellWidth: columnWidth + columnGap
    /// The title block's padding above the title and below the second line.
    readonly property int textsTopPadding: 6
    readonly property int textsBottomPadding: 8
    // A row is as high as its title block and divider, or its artwork where that is higher.
    cellHeight: Math.max(40, Math.ceil(textsTopPadding + titleMetrics.height + captionMetrics.height + textsBottomPadding + 1))
    FontMetrics { id: titleMetrics; font: Style.bodyFont }
    FontMetrics { id: captionMetrics; font: Style.captionFont }
    implicitHeight: rows * cellHeight
    /// The margins scroll with the columns: this much before the first and after the last (less the last gap).
    readonly property int leadingMargin: 16
    header: Qt.createComponent("ViewSpacer.qml", Component.PreferSynchronous, grid)
    footer: Qt.createComponent("ViewSpacer.qml", Component.PreferSynchronous, grid)
    Binding { target: grid.headerItem; property: "width"; value: grid.leadingMargin; when: grid.headerItem !== null }
    Binding { target: grid.footerItem; property: "width"; value: grid.leadingMargin - grid.columnGap; when: grid.footerItem !== null }

    /// The width up to `available` that ends at a column's edge: the shelf shows whole columns, never
    /// a sliver of the next one cut through its names (the arrows and the wheel bring on the rest).
    function wholeColumnsWidth(available) {
        const columns = Math.max(1, Math.floor((available - leadingMargin + columnGap) / cellWidth))
        return Math.min(available, leadingMargin + columns * cellWidth - columnGap)
    }
    /// Scrolls by what the shelf shows, a column at a time, towards `direction` (1 on, -1 back).
    function scrollColumns(direction) {
        const columns = Math.max(1, Math.floor(width / cellWidth))
        const end = originX + contentWidth - width
        contentX = Math.max(originX, Math.min(end, contentX + direction * columns * cellWidth))
    }
    clip: true
    snapMode: GridView.SnapToRow
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.HorizontalFlick
    interactive: contentWidth > width
    ScrollBar.horizontal: StyleScrollBar {}

    delegate: ListRow {
        id: row
        objectName: "topSongRow"
        required property int index
        required property string trackId
        required property string title
        required property string subtitle
        required property url artwork
        required property string blurhash
        required property bool lastInColumn
        readonly property bool current: trackId.length > 0 && trackId === grid.page.currentTrackId
        // What of the row the grid shows (the edge may cut a column): the texts keep inside it and
        // elide there, never cut.
        readonly property real shownLeft: Math.max(0, GridView.view.contentX - x)
        readonly property real shownRight: Math.min(width, GridView.view.contentX + GridView.view.width - x)
        width: grid.columnWidth
        height: grid.cellHeight
        leftPadding: 4
        rightPadding: 0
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
            spacing: 10
            Item {
                id: cover
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                Layout.alignment: Qt.AlignVCenter
                BlurhashImage {
                    objectName: "topSongArtwork"
                    anchors.fill: parent
                    source: row.artwork
                    blurhash: row.blurhash
                    radius: 4
                }
            }
            ColumnLayout {
                id: texts
                Layout.fillWidth: true
                Layout.fillHeight: true
                // Where the texts start in the row, before any margin.
                readonly property real start: row.leftPadding + cover.Layout.preferredWidth + line.spacing
                Layout.leftMargin: Math.max(0, row.shownLeft - start)
                Layout.rightMargin: Math.max(0, row.width - row.shownRight)
                spacing: 0
                Label {
                    objectName: "topSongTitle"
                    Layout.fillWidth: true
                    Layout.topMargin: grid.textsTopPadding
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
                Item { Layout.fillHeight: true; Layout.minimumHeight: grid.textsBottomPadding }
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
