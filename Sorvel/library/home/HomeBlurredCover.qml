pragma ComponentBehavior: Bound
import QtQuick
import BlurhashImage

// A cover blurred over the whole item: its BlurHash, else the cover itself, read a few pixels wide and
// stretched. The ground of a band or a banner over it.
Item {
    id: blurred
    /// image://artwork/… of the cover.
    property url source
    property string blurhash

    Accessible.role: Accessible.Graphic
    Accessible.ignored: true

    BlurhashPlaceholder {
        id: hash
        hash: blurred.blurhash
    }
    Image {
        objectName: "blurredCover"
        anchors.fill: parent
        source: hash.valid ? hash.source : blurred.source
        sourceSize: Qt.size(8, 8)
        fillMode: Image.Stretch
        smooth: true
        asynchronous: true
    }
}
