pragma ComponentBehavior: Bound
import QtQuick

// Rounds the corners of what lies below by painting them over in `color`, the colour around it: one
// rounded rectangle's thick border, clipped to the item, so it draws the same with every scene graph
// backend (the screenshots use the software one) and costs one node. `corners`: 1 top left, 2 top
// right, 4 bottom right, 8 bottom left (a side is rounded when either of its corners is asked for).
Item {
    id: corners
    property real radius: Style.coverRadius
    property color color: Style.window
    property int corners: 15

    readonly property bool roundLeft: (corners.corners & 9) !== 0
    readonly property bool roundRight: (corners.corners & 6) !== 0
    readonly property bool roundTop: (corners.corners & 3) !== 0
    readonly property bool roundBottom: (corners.corners & 12) !== 0

    clip: true
    visible: radius > 0

    Rectangle {
        // The border's inner edge is the item's outline with the radius; sides not rounded lie outside.
        readonly property real away: corners.radius * 2
        x: -corners.radius - (corners.roundLeft ? 0 : away)
        y: -corners.radius - (corners.roundTop ? 0 : away)
        width: corners.width + 2 * corners.radius + (corners.roundLeft ? 0 : away) + (corners.roundRight ? 0 : away)
        height: corners.height + 2 * corners.radius + (corners.roundTop ? 0 : away) + (corners.roundBottom ? 0 : away)
        radius: corners.radius * 2
        color: Style.none
        border.width: corners.radius
        border.color: corners.color
    }
}
