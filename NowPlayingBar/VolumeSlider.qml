pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import NowPlayingBar
import Sorvel.Style

// Mute, the volume slider and full volume. Only the user's changes are reported; the player's volume
// moves the slider while it is not held.
RowLayout {
    id: root
    /// The app's icon table, any object whose name(key) gives a theme icon's name (the bar knows nothing
    /// of the shell that defines it).
    required property var icons
    property real volume: 1
    readonly property alias model: volumeState

    signal adjust(real volume)

    spacing: 0

    VolumeState {
        id: volumeState
        onAdjustRequested: (volume) => root.adjust(volume)
    }
    onVolumeChanged: volumeState.follow(volume)
    Component.onCompleted: volumeState.follow(volume)

    // The speaker shows the level it sets from (muted, low, medium, high) and mutes.
    ToolbarButton {
        objectName: "muteButton"
        text: qsTr("Mute")
        icon.name: root.icons.name(volumeState.value <= 0 ? "speaker.fill"
                                   : volumeState.value < 1 / 3 ? "speaker.wave.1.fill"
                                   : volumeState.value < 2 / 3 ? "speaker.wave.2.fill" : "speaker.wave.3.fill")
        onClicked: volumeState.mute()
    }
    StyleSlider {
        objectName: "volumeSlider"
        // The groove is the measure; the padding holds half the handle at either end.
        Layout.preferredWidth: Style.volumeWidth + leftPadding + rightPadding
        Layout.minimumWidth: 72
        Layout.fillWidth: true
        from: 0
        to: 1
        stepSize: 0.05
        pageStep: 0.2
        value: volumeState.value
        accessibleName: qsTr("Volume")
        valueText: qsTr("%1 percent").arg(Math.round(value * 100))
        onMoved: volumeState.move(value)
        onPressedChanged: volumeState.pressed = pressed
    }
    ToolbarButton {
        objectName: "fullVolumeButton"
        text: qsTr("Full volume")
        icon.name: root.icons.name("speaker.wave.3.fill")
        onClicked: volumeState.full()
    }
}
