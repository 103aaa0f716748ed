pragma ComponentBehavior: Bound
import QtQuick

// A soft drop shadow under its parent, a raised surface (menus, popups): rings of the shadow colour, each
// a pixel further out, a little below the surface, so that together they fade from `Style.shadowStrength`
// at the edge to nothing `Style.shadowSpread` past it. `radius` follows the surface's corners.
Item {
    id: shadow

    property real radius: 0
    /// The part every ring adds, so that the rings together give the strength at the edge.
    readonly property real ringAlpha: 1 - Math.pow(1 - Style.shadowStrength, 1 / Style.shadowSpread)

    anchors.fill: parent
    anchors.topMargin: Style.shadowOffset
    anchors.bottomMargin: -Style.shadowOffset
    z: -1

    Repeater {
        // Only while the surface shows: the menus every page declares are closed nearly all the time.
        model: shadow.visible ? Style.shadowSpread : 0
        Rectangle {
            id: ring
            required property int index
            anchors.fill: shadow
            anchors.margins: -(ring.index + 1)
            radius: shadow.radius + ring.index + 1
            color: Style.faded(Style.shadow, shadow.ringAlpha)
        }
    }
}
