pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.Style

// A Home row: its title (with arrow buttons that page the strip while it runs past the edge) over a
// horizontal strip that comes to rest on a whole tile, the page's margin in at both ends. A vertical
// wheel over the strip scrolls the page, as anywhere else on it.
// Keys: Left/Right move by tile, Home/End to the ends, Return opens the tile (its `activated()`),
// Up/Down ask the page for the strip above or below (`leaveRequested`). The tile the keyboard is on
// is the one whose `keyboardFocus` is set (the delegates bind it to `ListView.isCurrentItem` and the
// strip's focus); the page scrolls to show the strip when it takes the focus.
Control {
    id: strip
    padding: 0
    property string title
    property alias model: list.model
    property alias delegate: list.delegate
    property alias count: list.count
    property real stripHeight: 200
    /// The width of each tile (the tiles of a strip are all as wide).
    property real tileWidth: Style.tileSize
    /// The page's flickable, scrolled by vertical wheels over the strip.
    property Flickable pageFlickable: null
    readonly property ListView list: list
    /// Up (-1) or Down (1) was pressed on the strip.
    signal leaveRequested(int direction)

    function takeFocus() {
        if (list.currentIndex < 0 && list.count > 0)
            list.currentIndex = 0
        list.forceActiveFocus()
    }
    /// Pages the strip by the tiles it shows whole towards `direction` (1 on, -1 back), coming to rest
    /// with a whole tile at the margin (the tiles of a strip are all as wide).
    function scrollTiles(direction) {
        const first = list.itemAtIndex(Math.max(0, list.indexAt(list.contentX + list.leftMargin, 0)))
        if (!first)
            return
        const pitch = first.width + list.spacing
        const end = list.originX + list.contentWidth - list.width + list.rightMargin
        const start = list.originX - list.leftMargin
        const whole = Math.max(1, Math.floor((list.width - list.leftMargin - list.rightMargin + list.spacing) / pitch))
        const at = Math.round((list.contentX - start) / pitch) + direction * whole
        list.contentX = Math.max(start, Math.min(Math.max(start, end), start + at * pitch))
    }
    /// Scrolls the strip so that tile `index` shows whole inside the margins (positionViewAtIndex
    /// alone would lay the first tile against the edge, over the margin).
    function showTile(index) {
        let tile = list.itemAtIndex(index)
        if (!tile) {
            list.positionViewAtIndex(index, ListView.Contain)
            tile = list.itemAtIndex(index)
        }
        if (!tile)
            return
        const end = list.originX + list.contentWidth - list.width + list.rightMargin
        const start = list.originX - list.leftMargin
        const fromLeft = tile.x - list.leftMargin
        const fromRight = tile.x + tile.width + list.rightMargin - list.width
        const x = Math.min(fromLeft, Math.max(fromRight, list.contentX))
        list.contentX = Math.max(start, Math.min(Math.max(start, end), x))
    }
    /// Scrolls the page so that the whole strip shows.
    function reveal() {
        const p = strip.pageFlickable
        if (!p)
            return
        const top = strip.mapToItem(p.contentItem, 0, 0).y
        if (top < p.contentY)
            p.contentY = Math.max(0, top - 8)
        else if (top + strip.height > p.contentY + p.height)
            p.contentY = Math.min(Math.max(0, p.contentHeight - p.height), top + strip.height - p.height + 8)
    }

    contentItem: Column {
        spacing: Style.gapSmall

        Row {
            x: Style.margin
            width: parent.width - 2 * Style.margin
            spacing: Style.unit
            readonly property bool overflows: list.contentWidth + list.leftMargin + list.rightMargin > list.width
            // Text, not Label: a Label reads as static text once a screen reader listens.
            Text {
                width: parent.width - (parent.overflows ? back.width + forward.width + 2 * parent.spacing : 0)
                anchors.verticalCenter: parent.verticalCenter
                color: strip.palette.windowText
                text: strip.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Style.headlineFont
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            ToolbarButton {
                id: back
                objectName: "stripBack"
                visible: parent.overflows
                enabled: !list.atXBeginning
                text: qsTr("Scroll back")
                icon.name: "go-previous"
                focusPolicy: Qt.NoFocus
                onClicked: strip.scrollTiles(-1)
            }
            ToolbarButton {
                id: forward
                objectName: "stripForward"
                visible: parent.overflows
                enabled: !list.atXEnd
                text: qsTr("Scroll on")
                icon.name: "go-next"
                focusPolicy: Qt.NoFocus
                onClicked: strip.scrollTiles(1)
            }
        }

        // The window onto the strip: whole tiles between the margins, so that the edge never cuts a tile
        // through its name. The list keeps the margins (at either end a tile rests at the margin) and
        // draws only inside this.
        Item {
            id: viewport
            objectName: "stripViewport"
            readonly property real pitch: strip.tileWidth + list.spacing
            /// The tiles the strip shows whole at once.
            readonly property int whole: Math.max(1, Math.floor((parent.width - 2 * Style.margin + list.spacing) / pitch))
            x: Style.margin
            width: Math.min(parent.width - 2 * Style.margin, whole * pitch - list.spacing)
            height: strip.stripHeight
            clip: true

            ListView {
                id: list
                x: -Style.margin
                width: viewport.width + 2 * Style.margin
                height: parent.height
                orientation: ListView.Horizontal
                spacing: Style.gap
                leftMargin: Style.margin
                rightMargin: Style.margin
                snapMode: ListView.SnapToItem
                // The viewport clips: the list's own clip would cut at the margins' outer edge.
                clip: false
                // One tile beyond each end is made ahead: enough for a scroll to start, and Home shows sooner.
                cacheBuffer: 160
                boundsBehavior: Flickable.StopAtBounds
                activeFocusOnTab: count > 0
                keyNavigationEnabled: true
                currentIndex: -1
                Accessible.role: Accessible.List
                Accessible.name: strip.title
                // Inside the viewport: the bar keeps to the tiles.
                ScrollBar.horizontal: StyleScrollBar {
                    policy: ScrollBar.AsNeeded
                    leftPadding: Style.margin
                    rightPadding: Style.margin
                }

                onActiveFocusChanged: {
                    if (!activeFocus)
                        return
                    if (currentIndex < 0 && count > 0)
                        currentIndex = 0
                    strip.reveal()
                }
                onCurrentIndexChanged: if (currentIndex >= 0) strip.showTile(currentIndex)
                Keys.onPressed: function(event) {
                    if (event.key === Qt.Key_Home && count > 0) {
                        currentIndex = 0
                    } else if (event.key === Qt.Key_End && count > 0) {
                        currentIndex = count - 1
                    } else if ((event.key === Qt.Key_Return && !(event.modifiers & Qt.KeypadModifier)) || event.key === Qt.Key_Enter) {
                        if (currentItem)
                            currentItem.activated()
                    } else if (event.key === Qt.Key_Up) {
                        strip.leaveRequested(-1)
                    } else if (event.key === Qt.Key_Down) {
                        strip.leaveRequested(1)
                    } else {
                        return
                    }
                    event.accepted = true
                }

                WheelHandler {
                    orientation: Qt.Vertical
                    acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
                    enabled: strip.pageFlickable !== null
                    onWheel: function(event) {
                        const p = strip.pageFlickable
                        const most = Math.max(0, p.contentHeight - p.height)
                        p.contentY = Math.max(0, Math.min(most, p.contentY - event.angleDelta.y))
                    }
                }
            }
        }
    }
}
