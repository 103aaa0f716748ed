import QtQuick
import Qt5Compat.GraphicalEffects
import BlurhashImage
import Sorvel.Tracks

// Artwork with rounded corners: the image (or its placeholder) drawn through a rounded mask. The
// software renderer has no shader effects; there the corners are painted over in `cornerColor`.
Item {
    id: cover
    property url source
    property string blurhash
    property int fitMode: BlurhashImage.Fill
    property real radius: 8
    property alias imageName: image.objectName
    property color cornerColor: palette.window
    readonly property bool shaders: TrackRowRules.shaderEffects && GraphicsInfo.api !== GraphicsInfo.Software

    BlurhashImage {
        id: image
        anchors.fill: parent
        source: cover.source
        blurhash: cover.blurhash
        fitMode: cover.fitMode
        visible: !cover.shaders
        layer.enabled: cover.shaders
    }
    Rectangle {
        id: mask
        anchors.fill: parent
        radius: cover.radius
        visible: false
        layer.enabled: cover.shaders
    }
    Loader {
        anchors.fill: parent
        active: cover.shaders
        sourceComponent: OpacityMask { source: image; maskSource: mask }
    }
    Canvas {
        id: corners
        anchors.fill: parent
        visible: !cover.shaders
        onPaint: {
            const ctx = getContext("2d")
            const r = Math.min(cover.radius, width / 2, height / 2)
            ctx.reset()
            ctx.fillStyle = cover.cornerColor
            ctx.fillRule = Qt.OddEvenFill
            ctx.beginPath()
            ctx.rect(0, 0, width, height)
            ctx.moveTo(r, 0)
            ctx.arcTo(0, 0, 0, r, r)
            ctx.lineTo(0, height - r)
            ctx.arcTo(0, height, r, height, r)
            ctx.lineTo(width - r, height)
            ctx.arcTo(width, height, width, height - r, r)
            ctx.lineTo(width, r)
            ctx.arcTo(width, 0, width - r, 0, r)
            ctx.closePath()
            ctx.fill()
        }
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
    }
    onCornerColorChanged: corners.requestPaint()
}
