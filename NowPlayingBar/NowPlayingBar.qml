pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import NowPlayingBar
import Sorvel.Style

// The strip along the bottom of the main window: the current track on the left, the transport controls
// over the position slider in the middle, the volume control on the right, and the queue button where
// the section's toolbar has none (`queueButtonShown`: the compact window's). It draws the values it is
// given and turns every action into a signal; it keeps no state of its own. Every control stays inside
// the bar down to `minimumWidth`: the track area gives way first (at most 30 %), then the position
// slider; where the title and artist would get less than their least, the volume slider goes behind its
// speaker button (a click there opens it).
ToolBar {
    id: root
    padding: 0
    implicitHeight: Style.barHeight
    /// The least width that shows every control (the volume slider collapsed behind its speaker).
    readonly property int minimumWidth: row.anchors.leftMargin + row.anchors.rightMargin + 2 * row.spacing
        + track.Layout.minimumWidth + controls.Layout.minimumWidth + toolsLeast
    // The filler, the volume and the queue button while shown, with the gaps between them.
    readonly property real toolsLeast: volume.collapsedWidth
        + (queueButton.visible ? queueButton.implicitWidth + tools.spacing : 0) + tools.spacing
    /// Narrower than this, the volume slider is collapsed: the width that shows it beside the title's least.
    readonly property int volumeShownWidth: minimumWidth - volume.collapsedWidth + volume.expandedWidth

    /// The icon table (symbol name -> icon name).
    /// The app's icon table, any object whose name(key) gives a theme icon's name (the bar knows nothing
    /// of the shell that defines it).
    required property var icons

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
    /// Whether the bar offers the queue button: where the section's toolbar shows none of its own.
    property bool queueButtonShown: true
    /// The position in seconds, read by the slider while it polls; `currentDurationWanted` comes before
    /// each read, for the owner to set it.
    property real currentDuration: 0
    signal currentDurationWanted()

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
            color: Style.faded(root.palette.mid, 0.5)
        }
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: Style.gap
        anchors.rightMargin: Style.gap
        spacing: Style.gapLarge

        CurrentTrack {
            id: track
            objectName: "currentTrack"
            // The cover, the title's least and the favourite control at least; the title gets what is left,
            // up to 30 %.
            Layout.minimumWidth: Style.barCoverSize + Style.gap + Style.barTitleMinWidth + Style.toolButtonSize + Style.unit
            Layout.preferredWidth: Math.round(root.width * 0.3)
            Layout.maximumWidth: 360
            Layout.fillWidth: true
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

        ColumnLayout {
            id: controls
            objectName: "controlsColumn"
            Layout.fillWidth: true
            // No more than the transport needs, then what the track (its 30 %) and the tools leave: the
            // title keeps its room, and the slider takes the rest.
            Layout.preferredWidth: transport.implicitWidth
            Layout.maximumWidth: 880
            Layout.minimumWidth: transport.implicitWidth
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            RowLayout {
                id: transport
                objectName: "transportRow"
                Layout.alignment: Qt.AlignHCenter
                enabled: root.hasTrack
                spacing: Style.gapSmall

                ModeToggle {
                    objectName: "shuffleToggle"
                    text: qsTr("Shuffle")
                    icon.name: root.icons.name("shuffle")
                    active: root.shuffling
                    onClicked: root.toggleShuffle()
                }
                ToolbarButton {
                    objectName: "previousButton"
                    text: qsTr("Previous track")
                    shortcut: "Ctrl+Left"
                    icon.name: root.icons.name("backward.fill")
                    onClicked: root.backward()
                }
                ToolbarButton {
                    objectName: "playPauseButton"
                    // The same box for both symbols, so the row does not move.
                    readonly property int glyph: root.busy ? Style.barPauseIconSize : Style.barPlayIconSize
                    Layout.preferredWidth: Style.barPlayButtonSize
                    Layout.preferredHeight: Style.barPlayButtonSize
                    padding: (Style.barPlayButtonSize - glyph) / 2
                    text: root.busy ? qsTr("Pause") : qsTr("Play")
                    shortcut: "Space"
                    icon.name: root.icons.name(root.busy ? "pause.fill" : "play.fill")
                    icon.width: glyph
                    icon.height: glyph
                    onClicked: root.busy ? root.pause() : root.play()
                }
                ToolbarButton {
                    objectName: "nextButton"
                    text: qsTr("Next track")
                    shortcut: "Ctrl+Right"
                    enabled: root.hasNextTrack
                    icon.name: root.icons.name("forward.fill")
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
                position: root.hasTrack ? root.currentDuration : 0
                onPositionWanted: if (root.hasTrack) root.currentDurationWanted()
                polling: root.hasTrack && root.playbackStatus === 1 && root.Window.window !== null
                         && root.Window.window.visible && root.Window.window.visibility !== Window.Minimized
                onSeek: (seconds) => root.seek(seconds)
            }
        }

        RowLayout {
            id: tools
            objectName: "volumeArea"
            Layout.preferredWidth: Math.max(implicitWidth, Math.round(root.width * 0.3) - 60)
            Layout.maximumWidth: 360
            Layout.fillWidth: true
            spacing: Style.unit

            Item { Layout.fillWidth: true }
            VolumeSlider {
                id: volume
                objectName: "volumeControl"
                collapsed: root.width < root.volumeShownWidth
                popupAbove: root
                Layout.maximumWidth: implicitWidth
                icons: root.icons
                volume: root.volume
                onAdjust: (volume) => root.adjustVolume(volume)
            }
            // With the toolbar's name, symbol and shortcut; only one of the two is ever on screen.
            ToolbarButton {
                id: queueButton
                objectName: "barQueueButton"
                visible: root.queueButtonShown
                text: qsTr("View queue")
                shortcut: "Ctrl+I"
                checkable: true
                checked: root.queueShown
                icon.name: root.icons.name("list.bullet")
                onClicked: root.queueToggled()
            }
        }
    }
}
