pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// The keyboard focus ring: an accent outline just outside its parent, shown while `shown` (bind it to a
// control's visualFocus). `radius` follows the shape it rings.
Rectangle {
    property bool shown: (parent as Control)?.visualFocus === true
    anchors.fill: parent
    anchors.margins: -Style.focusRingWidth
    radius: 4
    color: Style.none
    border.width: Style.focusRingWidth
    border.color: Style.focusColor
    visible: shown
    z: 10
}
