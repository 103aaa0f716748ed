import QtQuick

// A faint full circle with an arc over it from the top, clockwise, covering `progress` of the circle.
Canvas {
    id: ring
    property real progress: 0
    property real lineWidth: 4
    property color color: palette.highlight

    implicitWidth: 24
    implicitHeight: 24
    onProgressChanged: requestPaint()
    onColorChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const radius = Math.max(0, Math.min(width, height) / 2 - lineWidth / 2)
        ctx.lineWidth = lineWidth
        ctx.strokeStyle = Qt.rgba(color.r, color.g, color.b, 0.2)
        ctx.beginPath()
        ctx.arc(width / 2, height / 2, radius, 0, 2 * Math.PI)
        ctx.stroke()
        const fraction = Math.max(0, Math.min(1, progress))
        if (fraction > 0) {
            ctx.strokeStyle = color
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, radius, -Math.PI / 2, -Math.PI / 2 + fraction * 2 * Math.PI)
            ctx.stroke()
        }
    }
}
