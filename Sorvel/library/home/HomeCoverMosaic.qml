pragma ComponentBehavior: Bound
import QtQuick
import BlurhashImage

// Covers as one square: the first four 2 × 2, the first alone while there are fewer, the cover
// placeholder while there are none. The caller sizes it and rounds its corners.
Item {
    id: mosaic
    objectName: "coverMosaic"
    /// The covers' sources (image://artwork/…), the first first.
    property list<url> covers
    /// How many covers are shown: 4, 1 or 0.
    readonly property int shown: covers.length >= 4 ? 4 : Math.min(covers.length, 1)

    Accessible.role: Accessible.Graphic
    Accessible.ignored: true

    BlurhashImage {
        visible: mosaic.shown < 4
        anchors.fill: parent
        source: mosaic.shown === 1 ? mosaic.covers[0] : ""
    }
    Grid {
        visible: mosaic.shown === 4
        anchors.fill: parent
        columns: 2
        Repeater {
            model: mosaic.shown === 4 ? 4 : 0
            delegate: BlurhashImage {
                required property int index
                objectName: "mosaicCover"
                width: mosaic.width / 2
                height: mosaic.height / 2
                source: mosaic.covers[index]
            }
        }
    }
}
