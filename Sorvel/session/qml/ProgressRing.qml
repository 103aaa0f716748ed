pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Sorvel.Style

// A faint full circle with an arc over it from the top, clockwise, covering `progress` of the circle.
// A change of progress eases out.
Item {
    id: ring
    property real progress: 0
    property real lineWidth: 4
    property color color: palette.highlight

    implicitWidth: 24
    implicitHeight: 24

    property real shownProgress: Math.max(0, Math.min(1, progress))
    Behavior on shownProgress {
        NumberAnimation { duration: 250; easing.type: Easing.OutCubic }
    }

    readonly property real radius: Math.max(0, Math.min(width, height) / 2 - lineWidth / 2)

    Shape {
        id: shape
        anchors.fill: parent
        // Curves need multisampling to be smooth.
        layer.enabled: true
        layer.samples: 4

        ShapePath {
            strokeColor: Style.faded(ring.color, 0.2)
            strokeWidth: ring.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            joinStyle: ShapePath.MiterJoin
            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: ring.radius
                radiusY: ring.radius
                startAngle: 0
                sweepAngle: 360
            }
        }
        ShapePath {
            // At 0 a round cap would still draw a dot: nothing is drawn then.
            strokeColor: ring.shownProgress > 0 ? ring.color : "transparent"
            strokeWidth: ring.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.MiterJoin
            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: ring.radius
                radiusY: ring.radius
                startAngle: -90
                sweepAngle: 360 * ring.shownProgress
            }
        }
    }
}
