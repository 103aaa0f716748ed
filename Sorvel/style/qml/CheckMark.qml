pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes

// A check mark in `ink`, 16 px unless sized otherwise. Drawn, not the theme's icon: some themes'
// "checkmark" is an emblem with a tile of its own.
Shape {
    id: mark
    property color ink: Style.accent
    readonly property real step: width / 16

    implicitWidth: Style.iconSize
    implicitHeight: Style.iconSize

    ShapePath {
        strokeColor: mark.ink
        strokeWidth: 2 * mark.step
        fillColor: Style.none
        capStyle: ShapePath.RoundCap
        joinStyle: ShapePath.RoundJoin
        startX: 4 * mark.step
        startY: 8.5 * mark.step
        PathLine { x: 7 * mark.step; y: 11.5 * mark.step }
        PathLine { x: 12 * mark.step; y: 5 * mark.step }
    }
}
