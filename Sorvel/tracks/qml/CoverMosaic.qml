pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.impl
import BlurhashImage
import Sorvel.Style

// The picture of a list that has none of its own (a playlist without a server image, a collection, a
// genre): its first four covers as a 2×2 mosaic; with fewer, the first alone; with none, the neutral
// placeholder tile with the list's glyph. An image of the list's own (`source`) is shown instead. The
// covers come from the view model as [{source, blurhash}], each at most once.
Item {
    id: mosaic
    property var covers: []
    /// The list's own image and its BlurHash (a playlist's server picture), shown instead of the covers.
    property url source
    property string blurhash
    property real radius: Style.rowCoverRadius
    /// What lies around it: the mosaic's outer corners are rounded in this colour.
    property color surface: Style.base
    /// The theme icon on the placeholder tile.
    property string glyph: "media-album-cover"
    /// The placeholder tile's fill and the glyph's ink: neutral, unless the list has a colour of its own.
    property color tileColor: Style.placeholderFill
    property color tileInk: Style.placeholderInk

    readonly property bool ownImage: String(mosaic.source) !== ""
    readonly property int coverCount: mosaic.covers ? mosaic.covers.length : 0
    /// What it shows: "own", "mosaic", "cover" or "placeholder" (tests and tools read it).
    readonly property string shows: ownImage ? "own" : coverCount >= 4 ? "mosaic" : coverCount > 0 ? "cover" : "placeholder"

    implicitWidth: Style.rowCoverSize
    implicitHeight: Style.rowCoverSize
    Accessible.ignored: true

    BlurhashImage {
        objectName: "mosaicSingle"
        anchors.fill: parent
        visible: mosaic.shows === "own" || mosaic.shows === "cover"
        // Nothing is loaded while the grid shows.
        source: mosaic.ownImage ? mosaic.source : mosaic.shows === "cover" && mosaic.coverCount > 0 ? mosaic.covers[0].source : ""
        blurhash: mosaic.ownImage ? mosaic.blurhash : mosaic.shows === "cover" && mosaic.coverCount > 0 ? mosaic.covers[0].blurhash : ""
        radius: mosaic.radius
    }

    Grid {
        objectName: "mosaicGrid"
        anchors.fill: parent
        visible: mosaic.shows === "mosaic"
        columns: 2
        clip: true
        Repeater {
            model: mosaic.shows === "mosaic" ? 4 : 0
            delegate: BlurhashImage {
                required property int index
                // Square cells: the outer corners are rounded over the whole.
                width: Math.ceil(mosaic.width / 2)
                height: Math.ceil(mosaic.height / 2)
                source: index < mosaic.coverCount ? mosaic.covers[index].source : ""
                blurhash: index < mosaic.coverCount ? mosaic.covers[index].blurhash : ""
            }
        }
    }
    RoundedCorners {
        anchors.fill: parent
        visible: mosaic.shows === "mosaic"
        radius: mosaic.radius
        color: mosaic.surface
    }

    Rectangle {
        objectName: "mosaicPlaceholder"
        anchors.fill: parent
        visible: mosaic.shows === "placeholder"
        radius: mosaic.radius
        color: mosaic.tileColor
        IconImage {
            anchors.centerIn: parent
            readonly property int side: Math.max(Style.iconSize, Math.round(Math.min(mosaic.width, mosaic.height) * 0.4))
            name: mosaic.glyph
            sourceSize.width: side
            sourceSize.height: side
            color: mosaic.tileInk
        }
    }
}
