pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import NowPlayingBar
import Sorvel.Style

// Mute, the volume slider and full volume: a quiet speaker at the low end, a loud one at the high end.
// Only the user's changes are reported; the player's volume moves the slider while it is not held.
// `collapsed` (a narrow bar) leaves the speaker alone, showing the level: a click on it opens Mute and the
// slider in a small popup above the bar. The wheel over the speaker steps the volume either way.
RowLayout {
    id: root
    /// The app's icon table, any object whose name(key) gives a theme icon's name (the bar knows nothing
    /// of the shell that defines it).
    required property var icons
    property real volume: 1
    property bool collapsed: false
    /// The popup opens over this item's top edge (the bar's), else just over the speaker.
    property Item popupAbove: null
    readonly property alias model: volumeState
    /// The widths collapsed and with the slider shown, whichever it is.
    readonly property real collapsedWidth: speaker.implicitWidth
    readonly property real expandedWidth: speaker.implicitWidth + slider.Layout.preferredWidth + fullButton.implicitWidth
    readonly property alias popupOpen: popup.opened

    signal adjust(real volume)

    spacing: 0

    VolumeState {
        id: volumeState
        onAdjustRequested: (volume) => root.adjust(volume)
    }
    onVolumeChanged: volumeState.follow(volume)
    onCollapsedChanged: if (!collapsed) popup.close()
    Component.onCompleted: volumeState.follow(volume)

    /// The level as the speaker shows it: muted, low, medium, high.
    readonly property string levelSymbol: volumeState.value <= 0 ? "speaker.fill"
                                          : volumeState.value < 1 / 3 ? "speaker.wave.1.fill"
                                          : volumeState.value < 2 / 3 ? "speaker.wave.2.fill" : "speaker.wave.3.fill"
    /// Mute, at the slider's quiet end: the theme's low speaker, its waves faint, against the loud one at
    /// the other end.
    readonly property string muteSymbol: "speaker.wave.1.fill"

    // Mutes, at the slider's quiet end; collapsed, it shows the level and opens the popup.
    ToolbarButton {
        id: speaker
        objectName: "muteButton"
        text: root.collapsed ? qsTr("Volume") : qsTr("Mute")
        icon.name: root.icons.name(root.collapsed ? root.levelSymbol : root.muteSymbol)
        Accessible.role: root.collapsed ? Accessible.ButtonMenu : Accessible.Button
        onClicked: root.collapsed ? (popup.opened ? popup.close() : popup.open()) : volumeState.mute()
        WheelHandler {
            objectName: "speakerWheel"
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: (event) => {
                const notches = event.angleDelta.y / 120
                if (notches !== 0)
                    volumeState.move(Math.max(0, Math.min(1, volumeState.value + notches * slider.stepSize)))
            }
        }
    }
    StyleSlider {
        id: slider
        objectName: "volumeSlider"
        visible: !root.collapsed
        // The groove is the measure; the handle stays on it, the padding is its room to grow.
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
        id: fullButton
        objectName: "fullVolumeButton"
        visible: !root.collapsed
        text: qsTr("Full volume")
        icon.name: root.icons.name("speaker.wave.3.fill")
        onClicked: volumeState.full()
    }

    // The collapsed speaker's Mute and slider, above it and inside the window; Escape or a click elsewhere
    // closes it.
    Popup {
        id: popup
        objectName: "volumePopup"
        parent: speaker
        // Centred over the speaker, moved in where the window's edge would cut it; a gap over the bar's top
        // edge, so that it covers none of the bar's controls.
        onAboutToShow: {
            const right = speaker.Window.window ? speaker.Window.window.width : 0
            x = Math.min((speaker.width - width) / 2, right - speaker.mapToItem(null, 0, 0).x - width - Style.unit)
            y = (root.popupAbove ? root.popupAbove.mapToItem(speaker, 0, 0).y : 0) - height - Style.gapSmall
        }
        padding: Style.unit
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        focus: true
        onOpened: popupSlider.forceActiveFocus(Qt.PopupFocusReason)
        background: Rectangle {
            radius: Style.unit
            color: Style.menuFill
            border.width: 1
            border.color: Style.menuEdge
            SurfaceShadow { radius: Style.unit }
        }
        // Mute at the left, the groove on the button's middle line.
        contentItem: RowLayout {
            spacing: 0
            ToolbarButton {
                objectName: "volumePopupMute"
                Layout.alignment: Qt.AlignVCenter
                text: qsTr("Mute")
                icon.name: root.icons.name(root.muteSymbol)
                focusPolicy: Qt.TabFocus
                onClicked: volumeState.mute()
            }
            StyleSlider {
                id: popupSlider
                objectName: "volumePopupSlider"
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: Style.volumeWidth + leftPadding + rightPadding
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
        }
    }
}
