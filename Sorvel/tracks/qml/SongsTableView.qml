pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Qt.labs.qmlmodels
import Sorvel.Tracks
import Sorvel.Style

// A table of tracks over a TrackTableModel: a header row over alternating 32 px rows, whole rows
// selected, double click and Return activate the selected row, a right click opens the row's menu
// without selecting it (a ring marks that row while its menu is open). Title, Artists and Album
// share what the fixed columns leave by the model's weights. The header shows no sort mark: a click
// only asks the host for an order.
// Keys: Up/Down, Page Up/Down, Home/End select; Return plays as a double click does; the menu key or
// Shift+F10 opens the selected row's menu; letters select the first row whose title starts with them.
FocusScope {
    id: view
    required property TrackTableModel model
    /// The rows' song menu (PageModels.songMenu); none: one of its own that acts on nothing.
    property SongMenuModel menuModel: SongMenuModel {}
    /// What a screen reader calls the table.
    property string accessibleName: qsTr("Songs")
    /// The row whose menu is open, -1 for none.
    property int menuRow: -1
    readonly property alias typeAhead: typeAhead
    /// The header texts by column, for the cells' accessible names.
    readonly property var columnNames: {
        const names = []
        for (let c = 0; view.model && c < view.model.columnCount(); ++c)
            names.push(view.model.headerData(c, Qt.Horizontal))
        return names
    }
    /// The model keeps the selection by track, so a read that adds rows above it follows the track.
    readonly property int selectedRow: view.model.selectedRow
    readonly property int rowHeight: Style.songRowHeight
    readonly property alias table: table
    readonly property alias menu: menu
    /// Widths the person dragged, by column; the other resizable columns keep the model's.
    property var resizedWidths: ({})
    /// A row began to be dragged out as a track.
    signal trackDragStarted(string trackId)

    /// A resizable column's width; the others share what those leave by their weights.
    function columnWidth(column) {
        const fixed = view.model.fixedColumnWidth(column)
        if (fixed > 0)
            return view.resizedWidths[column] !== undefined ? view.resizedWidths[column] : fixed
        let used = 0
        let weights = 0
        let before = 0
        let last = -1
        for (let c = 0; c < view.model.columnCount(); ++c) {
            const w = view.model.fixedColumnWidth(c)
            if (w > 0) {
                used += view.resizedWidths[c] !== undefined ? view.resizedWidths[c] : w
            } else {
                weights += view.model.columnWeight(c)
                if (c < column)
                    before += view.model.columnWeight(c)
                last = c
            }
        }
        // Whole pixels, the shares cut from one running sum and the last taking what rounding left,
        // so that the columns end at the table's right edge.
        const room = Math.max(0, table.width - used)
        const share = function(weight) { return Math.floor(room * weight / Math.max(1, weights)) }
        const end = column === last ? room : share(before + view.model.columnWeight(column))
        return Math.max(80, end - share(before))
    }
    function columnRight(column) {
        let right = 0
        for (let c = 0; c <= column; ++c)
            right += view.columnWidth(c)
        return right
    }
    /// The columns the person resizes by a handle at their right edge: the fixed ones, the two marks'
    /// among them.
    function resizable(column) {
        return view.model.fixedColumnWidth(column) > 0
    }
    function resizeColumn(column, width) {
        if (!view.resizable(column))
            return
        const widths = Object.assign({}, view.resizedWidths)
        widths[column] = Math.max(20, Math.round(width))
        view.resizedWidths = widths
        table.forceLayout()
    }

    function activateSelected() {
        if (view.selectedRow >= 0)
            view.model.activate(view.selectedRow)
    }
    function select(row) {
        view.model.selectedRow = row
        table.positionViewAtRow(row, TableView.Contain)
    }
    function openMenu(row, atRow) {
        const id = view.model.trackIdForRow(row)
        if (id === "")
            return
        menu.trackId = id
        view.menuRow = row
        // From the keyboard the menu opens under the row, not where the pointer happens to be.
        if (atRow)
            menu.popup(table, 24, Math.max(0, Math.min(table.height - 8, (row + 1) * view.rowHeight - table.contentY)))
        else
            menu.popup()
    }
    /// "River, Joni, playing": the row as a screen reader reads it.
    function rowDescription(row) {
        if (row < 0 || row >= view.model.rowCount())
            return ""
        const title = view.model.data(view.model.index(row, 1))
        const artists = view.model.data(view.model.index(row, 2))
        const marker = view.model.data(view.model.index(row, 0), TrackTableModel.MarkerRole)
        const parts = [title]
        if (artists)
            parts.push(artists)
        if (marker === "playing")
            parts.push(qsTr("playing"))
        else if (marker === "paused")
            parts.push(qsTr("paused"))
        return parts.join(", ")
    }

    // Counts the model's changes: what is read out of a row follows them.
    property int revision: 0
    Connections {
        target: view.model
        function onDataChanged() { ++view.revision }
        function onRowsRefreshed() { ++view.revision }
    }

    TypeAhead {
        id: typeAhead
        find: function(prefix, from) { return view.model.rowWithTitlePrefix(prefix, from) }
    }

    // A cell's background and pointer: whole rows are selected; a double click activates; a right
    // click opens the row's menu without selecting it.
    component Cell: Rectangle {
        id: cell
        required property int row
        required property int column
        readonly property bool selected: row === view.selectedRow
        implicitHeight: view.rowHeight
        color: selected ? view.palette.highlight : (row % 2 ? view.palette.alternateBase : view.palette.base)
        Accessible.role: Accessible.Cell

        // A mouse drag on a row drags the track out (the wheel and the scroll bar scroll). The
        // payload is set before the drag starts: the row's track is only known when it begins.
        Drag.dragType: Drag.Automatic
        Drag.supportedActions: Qt.CopyAction
        Drag.keys: ["dev.vanto.Sorvel.TrackId"]
        Drag.onDragStarted: view.trackDragStarted(cell.dragTrackId)
        property string dragTrackId: ""
        DragHandler {
            target: null
            acceptedButtons: Qt.LeftButton
            grabPermissions: PointerHandler.CanTakeOverFromAnything
            onActiveChanged: {
                if (active) {
                    cell.dragTrackId = view.model.trackIdForRow(cell.row)
                    if (cell.dragTrackId === "")
                        return
                    cell.Drag.mimeData = { "dev.vanto.Sorvel.TrackId": JSON.stringify({ id: cell.dragTrackId }) }
                    cell.Drag.active = true
                } else {
                    cell.Drag.active = false
                    cell.dragTrackId = ""
                }
            }
        }
        TapHandler {
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onTapped: function(point, button) {
                if (button === Qt.RightButton) {
                    view.openMenu(cell.row)
                } else {
                    view.model.selectedRow = cell.row
                    table.forceActiveFocus()
                }
            }
            onDoubleTapped: function(point, button) {
                if (button === Qt.LeftButton) {
                    view.model.selectedRow = cell.row
                    view.activateSelected()
                }
            }
        }
    }

    // The table keeps to a readable column with the page's margins: a duration stays near its title.
    Item {
        id: tableColumn
        objectName: "songsColumn"
        x: Style.margin
        width: Math.max(0, Math.min(view.width - 2 * Style.margin, Style.contentMaxWidth))
        height: view.height

    HorizontalHeaderView {
        id: header
        objectName: "songsHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        syncView: table
        clip: true
        delegate: Rectangle {
            id: headerCell
            required property string display
            required property int index
            readonly property bool numeric: view.model.columnIsNumeric(headerCell.index)
            implicitWidth: 40
            implicitHeight: 28
            color: view.palette.window
            Label {
                anchors.fill: parent
                anchors.leftMargin: 5
                anchors.rightMargin: 5
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: headerCell.numeric ? Text.AlignRight : Text.AlignLeft
                text: headerCell.display
                elide: Text.ElideRight
                font.weight: Font.DemiBold
            }
            // A rule between the columns; none beside the playing mark nor after the last column.
            Rectangle {
                objectName: "headerDivider"
                anchors.right: parent.right
                width: 1
                height: parent.height
                visible: headerCell.index > 0 && headerCell.index < view.model.columnCount() - 1
                color: view.palette.mid
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Style.faded(view.palette.mid, 0.6) }
            TapHandler { onTapped: view.model.headerClicked(headerCell.index) }
            Accessible.role: Accessible.ColumnHeader
            Accessible.name: headerCell.display
        }
    }

    // Handles on the right edge of the resizable columns, over the header (its cells are laid out
    // anew as widths change, which would drop a drag).
    Item {
        anchors.fill: header
        clip: true
        Repeater {
            model: view.model ? view.model.columnCount() : 0
            delegate: MouseArea {
                id: handle
                required property int index
                objectName: "resizeHandle" + index
                visible: view.resizable(index)
                x: { view.resizedWidths; table.width; return view.columnRight(index) - header.contentX - 3 }
                width: 6
                height: parent.height
                cursorShape: Qt.SplitHCursor
                Accessible.role: Accessible.Separator
                property real startX: 0
                property real startWidth: 0
                onPressed: function(mouse) {
                    startX = mapToItem(view, mouse.x, 0).x
                    startWidth = view.columnWidth(handle.index)
                }
                onPositionChanged: function(mouse) {
                    if (pressed)
                        view.resizeColumn(handle.index, startWidth + mapToItem(view, mouse.x, 0).x - startX)
                }
            }
        }
    }

    TableView {
        id: table
        objectName: "songsTable"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        focus: true
        activeFocusOnTab: true
        model: view.model
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: StyleScrollBar { objectName: "songsScrollBar" }
        rowHeightProvider: function(row) { return view.rowHeight }
        columnWidthProvider: function(column) { return view.columnWidth(column) }
        onWidthChanged: forceLayout()

        delegate: cells

        // Two kinds of cell, so that a text cell holds no marker and the marker cell no text: a
        // screen of 100,000 songs shows its first frame sooner with fewer items per cell. Held by id:
        // Qt 6.4 refuses one written into `delegate` in a file like this one ("Component is not ready").
        DelegateChooser {
            id: cells
            DelegateChoice {
                column: 0
                delegate: Cell {
                    id: markerCell
                    required property string marker
                    Accessible.name: markerCell.marker === "playing" ? qsTr("Playing")
                                     : (markerCell.marker === "paused" ? qsTr("Paused") : qsTr("Not playing"))
                    IconImage {
                        objectName: "nowPlayingMarker"
                        anchors.centerIn: parent
                        visible: markerCell.marker !== ""
                        // The one playing mark of every track list, playing or paused (the cell's
                        // name tells which): a crossed-out speaker would read as muted.
                        name: markerCell.marker === "" ? "" : "media-playback-start"
                        sourceSize.width: Style.iconSize
                        sourceSize.height: Style.iconSize
                        color: markerCell.selected ? view.palette.highlightedText : view.palette.highlight
                    }
                }
            }
            DelegateChoice {
                column: view.model.columnCount() - 1
                delegate: Cell {
                    id: favouriteCell
                    required property string display
                    Accessible.name: favouriteCell.display !== "" ? qsTr("Favorite") : qsTr("Not a favorite")
                    FavouriteMark {
                        objectName: "favouriteMark"
                        anchors.centerIn: parent
                        visible: favouriteCell.display !== ""
                        color: favouriteCell.selected ? view.palette.highlightedText : Style.accent
                    }
                }
            }
            DelegateChoice {
                delegate: Cell {
                    id: textCell
                    required property string display
                    readonly property bool numeric: view.model.columnIsNumeric(textCell.column)
                    Accessible.name: (view.columnNames[textCell.column] || "") + ": " + textCell.display
                    Text {
                        anchors.fill: parent
                        anchors.leftMargin: 5
                        anchors.rightMargin: 5
                        verticalAlignment: Text.AlignVCenter
                        // Figures flush right, so that durations line up by their last digit (the
                        // system fonts' digits are of one width).
                        horizontalAlignment: textCell.numeric ? Text.AlignRight : Text.AlignLeft
                        text: textCell.display
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        // The playing row's title in the accent.
                        color: textCell.selected ? view.palette.highlightedText
                               : (textCell.column === 1 && textCell.row === view.model.playingRow ? Style.accent : view.palette.text)
                    }
                }
            }
        }

        Accessible.role: Accessible.Table
        Accessible.name: view.accessibleName
        Accessible.description: view.revision, view.rowDescription(view.selectedRow)

        // The rows a page holds, less one so that the row selected stays in view.
        readonly property int pageRows: Math.max(1, Math.floor(table.height / view.rowHeight) - 1)

        Keys.onPressed: function(event) {
            const last = view.model.rowCount() - 1
            const move = function(row) {
                typeAhead.clear()
                if (last >= 0)
                    view.select(Math.max(0, Math.min(last, row)))
                event.accepted = true
            }
            if (event.key === Qt.Key_Return) {
                // Return activates; keypad Enter is left to the table.
                if (!(event.modifiers & Qt.KeypadModifier)) {
                    view.activateSelected()
                    event.accepted = true
                }
            } else if (event.key === Qt.Key_Down) {
                move(view.selectedRow + 1)
            } else if (event.key === Qt.Key_Up) {
                move(view.selectedRow < 0 ? 0 : view.selectedRow - 1)
            } else if (event.key === Qt.Key_PageDown) {
                move(view.selectedRow + table.pageRows)
            } else if (event.key === Qt.Key_PageUp) {
                move(view.selectedRow - table.pageRows)
            } else if (event.key === Qt.Key_Home) {
                move(0)
            } else if (event.key === Qt.Key_End) {
                move(last)
            } else if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                if (view.selectedRow >= 0)
                    view.openMenu(view.selectedRow, true)
                event.accepted = true
            } else {
                const row = typeAhead.handle(event, view.selectedRow)
                if (row >= 0)
                    view.select(row)
            }
        }

        // The ring on the row a context menu works on, over its cells.
        Rectangle {
            objectName: "menuRowRing"
            parent: table.contentItem
            z: 2
            visible: view.menuRow >= 0 && menu.visible
            x: 1
            y: view.menuRow * view.rowHeight + 1
            width: table.contentWidth - 2
            height: view.rowHeight - 2
            radius: 3
            color: Style.none
            border.width: 2
            border.color: view.menuRow === view.selectedRow ? view.palette.highlightedText : view.palette.highlight
        }
    }
    }

    SongMenu {
        id: menu
        objectName: "songMenu"
        model: view.menuModel
        onOpened: view.model.holdUpdates = true
        onClosed: {
            view.model.holdUpdates = false
            view.menuRow = -1
        }
    }
}
