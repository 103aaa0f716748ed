pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import BlurhashImage
import Sorvel.NowPlaying
import Sorvel.Shell
import Sorvel.Style

// The lyrics window's content over the current track's artwork, blurred once per track (its BlurHash
// decoded, or the image itself at a few pixels, scaled up smoothly) under a material of the window colour
// and a gradient towards it, so that the lines read on any artwork; the plain window colour without a track. A spinner until the first lyrics are decided, then the lyrics list or "No
// lyrics available.".
Item {
    id: root
    required property LyricsController controller
    /// The now-playing controller: the track's artwork, the status and the position, the seek.
    required property NowPlayingController nowPlaying
    property string translateIcon: ""
    /// The window is shown.
    property bool shown: true

    readonly property bool playing: root.nowPlaying.status === NowPlayingController.Playing

    Rectangle {
        anchors.fill: parent
        color: palette.window
    }

    Item {
        objectName: "lyricsArtwork"
        anchors.fill: parent
        visible: root.nowPlaying.hasTrack
        clip: true

        BlurhashPlaceholder {
            id: hash
            hash: root.nowPlaying.blurhash
        }
        Image {
            anchors.fill: parent
            source: hash.valid ? hash.source : ""
            sourceSize: Qt.size(8, 8)
            fillMode: Image.PreserveAspectCrop
            smooth: true
            asynchronous: true
        }
        Image {
            id: cover
            anchors.fill: parent
            source: root.nowPlaying.artworkSource
            // A few pixels, scaled up: the blur, made once when the track's artwork loads.
            sourceSize: Qt.size(10, 10)
            fillMode: Image.PreserveAspectCrop
            smooth: true
            asynchronous: true
            visible: status === Image.Ready && implicitWidth > 1
        }
        // The material, then the gradient: dense enough that the dimmest line keeps 4.5:1 over white or
        // black artwork.
        Rectangle {
            anchors.fill: parent
            color: Style.faded(palette.window, 0.85)
        }
        Rectangle {
            id: fade
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.3; color: Style.faded(fade.palette.window, 0.1) }
                GradientStop { position: 0.7; color: Style.faded(fade.palette.window, 0.7) }
            }
        }
    }

    BusyIndicator {
        objectName: "lyricsSpinner"
        anchors.centerIn: parent
        running: root.controller.state === LyricsController.Pending
        visible: running
    }

    Label {
        objectName: "noLyricsLabel"
        anchors.centerIn: parent
        visible: root.controller.state === LyricsController.Fail
        text: qsTr("No lyrics available.")
        color: palette.windowText
        font.pointSize: Style.headlineSize
    }

    LyricsList {
        id: list
        objectName: "lyricsContent"
        anchors.fill: parent
        visible: root.controller.state === LyricsController.Success
        lyrics: root.controller.lyrics
        player: root.nowPlaying
        polling: root.shown && root.playing
        translateIcon: root.translateIcon
        fadeColor: palette.window
    }

    Connections {
        target: root.nowPlaying
        function onTrackChanged() { list.read(true) }
        function onStatusChanged() { list.read(true) }
        function onElapsedSecondsChanged() { list.read(true) }
    }
}
