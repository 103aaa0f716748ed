import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import NowPlayingBar

// Mute, the volume slider and full volume. Only the user's changes are reported; the player's volume
// moves the slider while it is not held.
RowLayout {
    id: root
    required property QtObject icons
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

    ToolButton {
        objectName: "muteButton"
        text: qsTr("Mute")
        display: AbstractButton.IconOnly
        icon.name: root.icons.name("speaker.fill")
        icon.color: palette.buttonText
        icon.width: 16
        icon.height: 16
        onClicked: volumeState.mute()
    }
    Slider {
        objectName: "volumeSlider"
        Layout.preferredWidth: 120
        from: 0
        to: 1
        value: volumeState.value
        Accessible.name: qsTr("Volume")
        onMoved: volumeState.move(value)
        onPressedChanged: volumeState.pressed = pressed
    }
    ToolButton {
        objectName: "fullVolumeButton"
        text: qsTr("Unmute")
        display: AbstractButton.IconOnly
        icon.name: root.icons.name("speaker.wave.3.fill")
        icon.color: palette.buttonText
        icon.width: 16
        icon.height: 16
        onClicked: volumeState.full()
    }
}
