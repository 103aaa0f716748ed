import QtQuick
import QtQuick.Shapes

// Rounds the corners of what lies below by painting them over in the colour around it: no shader, so
// it draws the same with every scene graph backend (the screenshots use the software one).
Item {
    id: corners
    property real radius: 12
    property color color: "white"
    /// Which corners: 1 top left, 2 top right, 4 bottom right, 8 bottom left.
    property int corners: 15

    Repeater {
        model: 4
        delegate: Shape {
            required property int index
            width: corners.radius
            height: corners.radius
            x: index === 1 || index === 2 ? corners.width - width : 0
            y: index >= 2 ? corners.height - height : 0
            rotation: index * 90
            visible: corners.radius > 0 && (corners.corners & (1 << index)) !== 0
            ShapePath {
                strokeWidth: -1
                fillColor: corners.color
                startX: 0; startY: 0
                PathLine { x: corners.radius; y: 0 }
                PathArc { x: 0; y: corners.radius; radiusX: corners.radius; radiusY: corners.radius; direction: PathArc.Counterclockwise }
                PathLine { x: 0; y: 0 }
            }
        }
    }
}
