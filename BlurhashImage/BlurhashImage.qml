pragma ComponentBehavior: Bound
import QtQuick
import BlurhashImage

// Artwork with its placeholder: the BlurHash, blurred and frosted, or the cover placeholder tile; the
// loaded image fades in over it. The view neither clips nor sizes itself: callers give it a size and,
// where wanted, a clip or a corner `radius` (drawn by the image providers, so no shader effect is needed).
Item {
    id: root

    enum FitMode { Fill, Fit }

    /// image://artwork/… from a view model; empty: nothing is loaded and the placeholder stays.
    property url source
    property string blurhash
    property int fitMode: BlurhashImage.Fill
    property real radius: 0
    // A source without artwork answers with one transparent pixel, so the placeholder stays.
    readonly property bool loaded: artwork.status === Image.Ready && artwork.implicitWidth > 1

    Accessible.role: Accessible.Graphic
    Accessible.ignored: true

    BlurhashPlaceholder {
        id: placeholder
        hash: root.blurhash
        cornerRadius: Math.round(Math.min(root.radius, hashImage.width / 2) * Screen.devicePixelRatio)
    }

    Image {
        id: hashImage
        objectName: "blurhashPlaceholder"
        // A square, fitted into the space, as the decoded hash has no aspect ratio of its own.
        anchors.centerIn: parent
        width: Math.min(root.width, root.height)
        height: width
        visible: placeholder.valid && !root.loaded
        // Once the artwork is in, the placeholder lets go of its image.
        source: root.loaded ? "" : placeholder.source
        // Rounded, the blur comes at the size it is shown; square, the scene graph scales it up.
        sourceSize: placeholder.cornerRadius > 0 ? Qt.size(Math.ceil(width * Screen.devicePixelRatio), Math.ceil(height * Screen.devicePixelRatio))
                                                 : Qt.size(8, 8)
        asynchronous: true
        smooth: true
        cache: true

        // Frosted: a thin veil of the window colour over the blur.
        Rectangle {
            anchors.fill: parent
            radius: Math.min(root.radius, width / 2)
            color: root.palette.window
            opacity: 0.25
        }
    }

    Rectangle {
        id: coverPlaceholder
        objectName: "coverPlaceholder"
        anchors.fill: parent
        visible: !placeholder.valid && !root.loaded
        radius: Math.min(root.radius, width / 2, height / 2)
        color: Qt.rgba(root.palette.mid.r, root.palette.mid.g, root.palette.mid.b, 0.6)

        Image {
            anchors.centerIn: parent
            readonly property int side: Math.max(22, Math.round(Math.min(parent.width, parent.height) * 0.4)) // 16 px: a bare square
            width: side
            height: side
            sourceSize: Qt.size(side, side)
            source: coverPlaceholder.visible ? "image://themeicon/media-album-cover" : ""
            opacity: 0.55
        }
    }

    Image {
        id: artwork
        objectName: "artwork"
        anchors.fill: parent
        source: placeholder.shapedArtwork(root.source,
                                          Math.round(Math.min(root.radius, root.width / 2, root.height / 2) * Screen.devicePixelRatio),
                                          root.fitMode === BlurhashImage.Fit)
        asynchronous: true
        smooth: true
        mipmap: false
        fillMode: root.fitMode === BlurhashImage.Fit ? Image.PreserveAspectFit : Image.PreserveAspectCrop
        // Loaded at the size it is shown.
        sourceSize: Qt.size(Math.ceil(root.width * Screen.devicePixelRatio), Math.ceil(root.height * Screen.devicePixelRatio))
        opacity: root.loaded ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
        }
    }
}
