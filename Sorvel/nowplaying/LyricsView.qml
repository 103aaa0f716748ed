pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import BlurhashImage
import Sorvel.NowPlaying
import Sorvel.Shell
import Sorvel.Style
import Sorvel.Tracks

// The lyrics window's content over the current track's artwork, blurred once per track (its BlurHash
// decoded, or the image itself at a few pixels, scaled up smoothly) under a material of the window colour
// and a gradient towards it, so that the lines read on any artwork; the plain window colour without a
// track. A header names the track (cover, title, artists) and holds the translation button; under it a
// spinner until the first lyrics are decided, then the lyrics list or "No lyrics available.".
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

    Item {
        id: header
        objectName: "lyricsHeader"
        width: parent.width
        height: Style.barCoverSize + 2 * Style.gapLarge
        visible: root.nowPlaying.hasTrack

        // The toolbar's divider: the lines scroll away under it.
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: header.palette.mid
            opacity: 0.5
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: Style.margin
            anchors.rightMargin: Style.margin
            spacing: Style.gap
            RoundedCover {
                objectName: "lyricsCover"
                Layout.preferredWidth: Style.barCoverSize
                Layout.preferredHeight: Style.barCoverSize
                source: root.nowPlaying.artworkSource
                blurhash: root.nowPlaying.blurhash
                radius: Style.coverRadius
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                // Text, not Label: a Label reads as static text once a screen reader listens.
                Text {
                    objectName: "lyricsTitle"
                    Layout.fillWidth: true
                    text: root.nowPlaying.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: palette.windowText
                    font: Style.headlineFont
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                SecondaryLabel {
                    objectName: "lyricsArtist"
                    Layout.fillWidth: true
                    text: root.nowPlaying.artist
                    color: palette.windowText
                }
            }
            ToolbarButton {
                id: translate
                objectName: "translateButton"
                readonly property bool busy: list.lyrics !== null && list.lyrics.translating
                Layout.preferredWidth: Style.buttonHeight
                Layout.preferredHeight: Style.buttonHeight
                implicitHeight: Style.buttonHeight
                visible: root.controller.state === LyricsController.Success && list.lyrics !== null && list.lyrics.translationOffered
                text: qsTr("Translate lyrics")
                icon.name: busy ? "" : root.translateIcon
                checkable: false
                checked: list.lyrics !== null && list.lyrics.showTranslations
                Accessible.role: Accessible.CheckBox
                Accessible.checkable: true
                Accessible.checked: translate.checked
                onClicked: list.lyrics.toggleTranslations()

                BusyIndicator {
                    objectName: "translateSpinner"
                    anchors.centerIn: parent
                    width: Style.toolButtonSize
                    height: Style.toolButtonSize
                    running: translate.busy
                    visible: running
                }
            }
        }
    }

    LyricsList {
        id: list
        objectName: "lyricsContent"
        anchors.fill: parent
        anchors.topMargin: header.visible ? header.height : 0
        visible: root.controller.state === LyricsController.Success
        lyrics: root.controller.lyrics
        player: root.nowPlaying
        polling: root.shown && root.playing
        // The current line at about 37 % of the window's height, whatever the header takes.
        focusShare: height > 0 ? Math.max(0, (root.height * 0.37 - anchors.topMargin) / height) : 0.37
        fadeColor: palette.window
        fadeTop: !header.visible
    }

    Connections {
        target: root.nowPlaying
        function onTrackChanged() { list.read(true) }
        function onStatusChanged() { list.read(true) }
        function onElapsedSecondsChanged() { list.read(true) }
    }
}
