import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import NowPlayingBar

// The strip along the bottom of the main window: the current track on the left, the transport controls
// over the position slider in the middle, the volume, queue and lyrics controls on the right. It draws
// the values it is given and turns every action into a signal; it keeps no state of its own.
Pane {
    id: root
    padding: 0
    implicitHeight: 80

    /// The icon table (symbol name -> icon name).
    required property QtObject icons

    property bool hasTrack: false
    property string trackId
    property string title
    property string artists
    property real durationInSeconds: 0
    property string albumId
    property url artworkSource
    property string blurhash
    property bool favorite: false
    /// 0 paused, 1 playing, 2 loading.
    property int playbackStatus: 0
    property bool shuffling: false
    /// 0 none, 1 all, 2 one.
    property int repeatMode: 0
    property bool hasNextTrack: false
    property real volume: 1
    /// The whole seconds played; a change (a seek among them) reads the position once.
    property int elapsedSeconds: 0
    property bool queueShown: false
    /// The position in seconds, read by the slider while it polls.
    property var currentDuration: function() { return 0 }

    signal play()
    signal pause()
    signal seek(real seconds)
    signal forward()
    signal backward()
    signal toggleShuffle()
    signal toggleRepeat()
    signal toggleFavorite()
    signal adjustVolume(real volume)
    signal navigateToAlbum(string albumId)
    signal queueToggled()
    signal lyricsRequested()

    readonly property bool busy: playbackStatus !== 0

    Accessible.role: Accessible.ToolBar
    Accessible.name: qsTr("Now playing")

    onTrackIdChanged: progress.read()
    onPlaybackStatusChanged: progress.read()
    onElapsedSecondsChanged: progress.read()

    background: Rectangle {
        color: root.palette.window
        Rectangle {
            width: parent.width
            height: 1
            color: root.palette.mid
            opacity: 0.5
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 24

        CurrentTrack {
            objectName: "currentTrack"
            Layout.preferredWidth: 300
            Layout.maximumWidth: 300
            Layout.fillHeight: true
            icons: root.icons
            hasTrack: root.hasTrack
            title: root.title
            artists: root.artists
            artworkSource: root.artworkSource
            blurhash: root.blurhash
            favorite: root.favorite
            onClicked: {
                if (root.hasTrack && root.albumId !== "")
                    root.navigateToAlbum(root.albumId)
            }
            onToggleFavorite: root.toggleFavorite()
        }

        Item { Layout.fillWidth: true }

        ColumnLayout {
            objectName: "controlsColumn"
            Layout.fillWidth: true
            Layout.maximumWidth: 880
            Layout.minimumWidth: 260
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            RowLayout {
                objectName: "transportRow"
                Layout.alignment: Qt.AlignHCenter
                enabled: root.hasTrack
                spacing: 20

                ModeToggle {
                    objectName: "shuffleToggle"
                    text: qsTr("Shuffle")
                    icon.name: root.icons.name("shuffle")
                    active: root.shuffling
                    onClicked: root.toggleShuffle()
                }
                ToolButton {
                    objectName: "previousButton"
                    text: qsTr("Previous track")
                    display: AbstractButton.IconOnly
                    icon.name: root.icons.name("backward.fill")
                    icon.color: palette.buttonText
                    onClicked: root.backward()
                }
                ToolButton {
                    objectName: "playPauseButton"
                    // The same width for both symbols, so the row does not move.
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                    text: root.busy ? qsTr("Pause") : qsTr("Play")
                    display: AbstractButton.IconOnly
                    icon.name: root.icons.name(root.busy ? "pause.fill" : "play.fill")
                    icon.width: 28
                    icon.height: 28
                    icon.color: palette.buttonText
                    onClicked: root.busy ? root.pause() : root.play()
                }
                ToolButton {
                    objectName: "nextButton"
                    text: qsTr("Next track")
                    display: AbstractButton.IconOnly
                    enabled: root.hasNextTrack
                    icon.name: root.icons.name("forward.fill")
                    icon.color: palette.buttonText
                    onClicked: root.forward()
                }
                ModeToggle {
                    objectName: "repeatToggle"
                    text: qsTr("Repeat")
                    icon.name: root.icons.name(root.repeatMode === 2 ? "repeat.1" : "repeat")
                    active: root.repeatMode !== 0
                    onClicked: root.toggleRepeat()
                }
            }

            ProgressSlider {
                id: progress
                objectName: "progressSlider"
                Layout.fillWidth: true
                enabled: root.hasTrack
                durationInSeconds: root.hasTrack ? root.durationInSeconds : 0
                position: root.hasTrack ? root.currentDuration : function() { return 0 }
                polling: root.hasTrack && root.playbackStatus === 1 && root.Window.window !== null
                         && root.Window.window.visible && root.Window.window.visibility !== Window.Minimized
                onSeek: (seconds) => root.seek(seconds)
            }
        }

        Item { Layout.fillWidth: true }

        RowLayout {
            objectName: "volumeArea"
            Layout.preferredWidth: 300
            Layout.maximumWidth: 300
            spacing: 4

            Item { Layout.fillWidth: true }
            VolumeSlider {
                objectName: "volumeControl"
                icons: root.icons
                volume: root.volume
                onAdjust: (volume) => root.adjustVolume(volume)
            }
            ToolButton {
                objectName: "barQueueButton"
                text: qsTr("Toggle queue")
                display: AbstractButton.IconOnly
                checkable: true
                checked: root.queueShown
                icon.name: root.icons.name("list.bullet")
                icon.color: palette.buttonText
                onClicked: root.queueToggled()
            }
            ToolButton {
                objectName: "barLyricsButton"
                text: qsTr("View lyrics")
                display: AbstractButton.IconOnly
                icon.name: root.icons.name("quote.bubble")
                icon.color: palette.buttonText
                onClicked: root.lyricsRequested()
            }
        }
    }
}
