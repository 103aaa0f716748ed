import QtQuick
import QtQuick.Controls

// A Home row: its title over a horizontal strip that comes to rest on a whole tile, 16 in at both
// ends. A vertical wheel over the strip scrolls the page, as anywhere else on it.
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
        spacing: 8

        // Text, not Label: a Label reads as static text once a screen reader listens.
        Text {
            x: 16
            width: parent.width - 32
            color: strip.palette.windowText
            text: strip.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: Math.round(strip.font.pixelSize * 1.25)
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        ListView {
            id: list
            width: parent.width
            height: strip.stripHeight
            orientation: ListView.Horizontal
            spacing: 12
            leftMargin: 16
            rightMargin: 16
            snapMode: ListView.SnapToItem
            // One tile beyond each end is made ahead: enough for a scroll to start, and Home shows sooner.
            cacheBuffer: 160
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            activeFocusOnTab: count > 0
            keyNavigationEnabled: true
            currentIndex: -1
            Accessible.role: Accessible.List
            Accessible.name: strip.title
            ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded }

            onActiveFocusChanged: {
                if (!activeFocus)
                    return
                if (currentIndex < 0 && count > 0)
                    currentIndex = 0
                strip.reveal()
            }
            onCurrentIndexChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)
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
