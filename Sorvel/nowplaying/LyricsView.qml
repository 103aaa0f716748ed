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
// track. A toolbar-high header closes the window, names the track (cover, title, artists), holds a
// compact transport and the translation button; under it a spinner until the first lyrics are decided,
// then the lyrics list or "No lyrics available.".
Item {
    id: root
    required property LyricsController controller
    /// The now-playing controller: the track's artwork, the status and the position, the transport.
    required property NowPlayingController nowPlaying
    /// The icons of the header's buttons; none: the buttons show their names only in their tooltips.
    property IconTable icons: null
    /// The window is shown.
    property bool shown: true

    /// The header's close button (or Escape, which the window holds): the window is to go.
    signal closeRequested()

    readonly property bool playing: root.nowPlaying.status === NowPlayingController.Playing
    /// Playing or about to: the transport offers to pause.
    readonly property bool busy: root.nowPlaying.status !== NowPlayingController.Paused

    function iconOf(symbol) { return root.icons ? root.icons.name(symbol) : "" }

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
        // The material, then the gradient: dense enough that the lines to come keep 4.5:1 over white or
        // black artwork.
        Rectangle {
            anchors.fill: parent
            objectName: "lyricsMaterial"
            color: Style.faded(palette.window, Style.lyricMaterialOpacity)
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
        height: Style.toolbarHeight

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
            anchors.leftMargin: Style.gapSmall
            anchors.rightMargin: Style.gapSmall
            spacing: Style.gapSmall
            ToolbarButton {
                objectName: "lyricsClose"
                text: qsTr("Close")
                shortcut: "Escape"
                icon.source: Style.closeIcon
                onClicked: root.closeRequested()
            }
            RoundedCover {
                objectName: "lyricsCover"
                Layout.preferredWidth: Style.rowCoverSize
                Layout.preferredHeight: Style.rowCoverSize
                visible: root.nowPlaying.hasTrack
                source: root.nowPlaying.artworkSource
                blurhash: root.nowPlaying.blurhash
                radius: Style.rowCoverRadius
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                visible: root.nowPlaying.hasTrack
                // Text, not Label: a Label reads as static text once a screen reader listens.
                Text {
                    objectName: "lyricsTitle"
                    Layout.fillWidth: true
                    text: root.nowPlaying.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: palette.windowText
                    font: Style.bodyFont
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                SecondaryLabel {
                    objectName: "lyricsArtist"
                    Layout.fillWidth: true
                    text: root.nowPlaying.artist
                    color: palette.windowText
                    font: Style.captionFont
                }
            }
            Item { Layout.fillWidth: true; visible: !root.nowPlaying.hasTrack }
            // The transport, so that the pointer can pause or skip without leaving the lyrics.
            RowLayout {
                objectName: "lyricsTransport"
                spacing: Style.unit
                enabled: root.nowPlaying.hasTrack
                ToolbarButton {
                    objectName: "lyricsPrevious"
                    text: qsTr("Previous track")
                    shortcut: "Ctrl+Left"
                    icon.name: root.iconOf("backward.fill")
                    onClicked: root.nowPlaying.backward()
                }
                ToolbarButton {
                    objectName: "lyricsPlayPause"
                    text: root.busy ? qsTr("Pause") : qsTr("Play")
                    shortcut: "Space"
                    icon.name: root.iconOf(root.busy ? "pause.fill" : "play.fill")
                    onClicked: root.busy ? root.nowPlaying.pause() : root.nowPlaying.play()
                }
                ToolbarButton {
                    objectName: "lyricsNext"
                    text: qsTr("Next track")
                    shortcut: "Ctrl+Right"
                    enabled: root.nowPlaying.hasNext
                    icon.name: root.iconOf("forward.fill")
                    onClicked: root.nowPlaying.forward()
                }
            }
            ToolbarButton {
                id: translate
                objectName: "translateButton"
                readonly property bool busy: list.lyrics !== null && list.lyrics.translating
                visible: root.controller.state === LyricsController.Success && list.lyrics !== null && list.lyrics.translationOffered
                // The name a screen reader gives; the tooltip says what a click does now.
                text: qsTr("Translate lyrics")
                ToolTip.text: checked ? qsTr("Hide translation") : qsTr("Show translation")
                icon.name: busy ? "" : root.iconOf("translate")
                checkable: false
                checked: list.lyrics !== null && list.lyrics.showTranslations
                Accessible.role: Accessible.CheckBox
                Accessible.checkable: true
                Accessible.checked: translate.checked
                onClicked: list.lyrics.toggleTranslations()

                BusyIndicator {
                    objectName: "translateSpinner"
                    anchors.centerIn: parent
                    width: Style.iconSize
                    height: Style.iconSize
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
        anchors.topMargin: header.height
        visible: root.controller.state === LyricsController.Success
        lyrics: root.controller.lyrics
        player: root.nowPlaying
        polling: root.shown && root.playing
        // The current line at about 37 % of the window's height, whatever the header takes.
        focusShare: height > 0 ? Math.max(0, (root.height * 0.37 - anchors.topMargin) / height) : 0.37
        fadeColor: palette.window
        fadeTop: false
    }

    Connections {
        target: root.nowPlaying
        function onTrackChanged() { list.read(true) }
        function onStatusChanged() { list.read(true) }
        function onElapsedSecondsChanged() { list.read(true) }
    }
}
