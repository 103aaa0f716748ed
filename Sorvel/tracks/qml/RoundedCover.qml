pragma ComponentBehavior: Bound
import QtQuick
import BlurhashImage

// Artwork with rounded corners: the image providers round the image and its placeholder themselves, so
// the corners show what lies beneath (a row's highlight, a sheet) on every renderer.
Item {
    id: cover
    property url source
    property string blurhash
    property int fitMode: BlurhashImage.Fill
    property real radius: 8
    property alias imageName: image.objectName

    BlurhashImage {
        id: image
        anchors.fill: parent
        source: cover.source
        blurhash: cover.blurhash
        fitMode: cover.fitMode
        radius: cover.radius
    }
}
