pragma ComponentBehavior: Bound
import QtQuick
import BlurhashImage
import Sorvel.Style

// Artwork with rounded corners (a circle when the radius is half the width), drawn over a background
// of `backdrop` (the pages' base colour).
Item {
    id: root
    property url source
    property string blurhash
    property real radius: 12
    property color backdrop: palette.base
    property int corners: 15

    BlurhashImage {
        anchors.fill: parent
        source: root.source
        blurhash: root.blurhash
    }
    RoundedCorners {
        anchors.fill: parent
        radius: root.radius
        color: root.backdrop
        corners: root.corners
    }
}
