import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Qt.labs.qmlmodels
import Sorvel.Tracks

// A table of tracks over a TrackTableModel: a header row over alternating 32 px rows, whole rows
// selected, double click and Return activate the selected row, a right click opens the row's menu
// without selecting it. Title, Artists and Album share what the fixed columns leave.
FocusScope {
    id: view
    required property TrackTableModel model
    /// The model keeps the selection by track, so a read that adds rows above it follows the track.
    readonly property int selectedRow: view.model.selectedRow
    readonly property int rowHeight: 32
    readonly property alias table: table
    readonly property alias menu: menu
    /// Widths the person dragged, by column; the other resizable columns keep the model's.
    property var resizedWidths: ({})
    /// A row began to be dragged out as a track.
    signal trackDragStarted(string trackId)

    /// A resizable column's width; the others share what those leave.
    function columnWidth(column) {
        const fixed = view.model.fixedColumnWidth(column)
        if (fixed > 0)
            return view.resizedWidths[column] !== undefined ? view.resizedWidths[column] : fixed
        let used = 0
        let shared = 0
        for (let c = 0; c < view.model.columnCount(); ++c) {
            const w = view.model.fixedColumnWidth(c)
            if (w > 0)
                used += view.resizedWidths[c] !== undefined ? view.resizedWidths[c] : w
            else
                ++shared
        }
        return Math.max(80, Math.floor((table.width - used) / Math.max(1, shared)))
    }
    function columnRight(column) {
        let right = 0
        for (let c = 0; c <= column; ++c)
            right += view.columnWidth(c)
        return right
    }
    function resizeColumn(column, width) {
        if (view.model.fixedColumnWidth(column) <= 0)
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
    function openMenu(row) {
        const id = view.model.trackIdForRow(row)
        if (id === "")
            return
        menu.trackId = id
        menu.popup()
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

    HorizontalHeaderView {
        id: header
        objectName: "songsHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        syncView: table
        clip: true
        delegate: Rectangle {
            required property string display
            required property int index
            implicitWidth: 40
            implicitHeight: 28
            color: view.palette.window
            Label {
                anchors.fill: parent
                anchors.leftMargin: 5
                anchors.rightMargin: 5
                verticalAlignment: Text.AlignVCenter
                text: parent.display
                elide: Text.ElideRight
                font.weight: Font.DemiBold
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: view.palette.mid }
            TapHandler { onTapped: view.model.headerClicked(parent.index) }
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
                visible: view.model.fixedColumnWidth(index) > 0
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
                Rectangle { x: 3; width: 1; height: parent.height; color: view.palette.mid }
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
        model: view.model
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { objectName: "songsScrollBar"; policy: ScrollBar.AsNeeded }
        rowHeightProvider: function(row) { return view.rowHeight }
        columnWidthProvider: function(column) { return view.columnWidth(column) }
        onWidthChanged: forceLayout()

        // Two kinds of cell, so that a text cell holds no marker and the marker cell no text: a
        // screen of 100,000 songs shows its first frame sooner with fewer items per cell.
        delegate: DelegateChooser {
            DelegateChoice {
                column: 0
                delegate: Cell {
                    id: markerCell
                    required property string marker
                    IconImage {
                        objectName: "nowPlayingMarker"
                        anchors.centerIn: parent
                        visible: markerCell.marker !== ""
                        // A paused track shows the pause sign: a crossed-out speaker would read as muted.
                        name: markerCell.marker === "" ? "" : (markerCell.marker === "playing" ? "audio-volume-medium" : "media-playback-pause")
                        sourceSize.width: 16
                        sourceSize.height: 16
                        color: markerCell.selected ? view.palette.highlightedText : view.palette.highlight
                    }
                }
            }
            DelegateChoice {
                delegate: Cell {
                    id: textCell
                    required property string display
                    required property bool secondary
                    Text {
                        anchors.fill: parent
                        anchors.leftMargin: 5
                        anchors.rightMargin: 5
                        verticalAlignment: Text.AlignVCenter
                        text: textCell.display
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: textCell.selected ? view.palette.highlightedText : (textCell.secondary ? view.palette.mid : view.palette.text)
                    }
                }
            }
        }

        Keys.onPressed: function(event) {
            if (event.key === Qt.Key_Return) {
                // Return activates; keypad Enter is left to the table.
                if (!(event.modifiers & Qt.KeypadModifier)) {
                    view.activateSelected()
                    event.accepted = true
                }
            } else if (event.key === Qt.Key_Down && view.selectedRow < table.rows - 1) {
                view.select(view.selectedRow + 1)
                event.accepted = true
            } else if (event.key === Qt.Key_Up && view.selectedRow > 0) {
                view.select(view.selectedRow - 1)
                event.accepted = true
            }
        }
    }

    SongMenu {
        id: menu
        objectName: "songMenu"
        appState: view.model.appState
        onOpened: view.model.holdUpdates = true
        onClosed: view.model.holdUpdates = false
    }
}
