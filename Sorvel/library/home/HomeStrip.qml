import QtQuick
import QtQuick.Controls

// A Home row: its title over a horizontal strip that comes to rest on a whole tile, 16 in at both
// ends. A vertical wheel over the strip scrolls the page, as anywhere else on it.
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

    contentItem: Column {
        spacing: 8

        Label {
            x: 16
            width: parent.width - 32
            text: strip.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: Math.round(strip.font.pixelSize * 1.25)
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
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
            ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded }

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
