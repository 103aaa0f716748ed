pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// A switch, where a setting is drawn as a toggle: a 36 × 20 track, in the accent while on, a round knob;
// Space toggles it, and it is read out as a check box with its state.
Switch {
    id: control

    focusPolicy: Qt.StrongFocus
    spacing: Style.gap
    opacity: enabled ? 1 : Style.disabledOpacity
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: checked

    indicator: Rectangle {
        objectName: "track"
        implicitWidth: Style.switchWidth
        implicitHeight: Style.switchHeight
        x: control.mirrored ? control.width - width - control.rightPadding : control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        // Off: a track dark enough that the knob on it and the track on the window both read (3:1).
        color: control.checked ? control.palette.highlight : Style.faded(control.palette.windowText, Style.dark ? 0.4 : 0.5)

        Rectangle {
            objectName: "knob"
            readonly property real inset: 3
            width: parent.height - 2 * inset
            height: width
            radius: width / 2
            y: inset
            x: control.checked ? parent.width - width - inset : inset
            // Light on the off track in both palettes: a dark knob on the dark grey track all but vanished.
            color: control.checked ? control.palette.highlightedText : Style.dark ? control.palette.windowText : control.palette.base
            Behavior on x { NumberAnimation { duration: Style.duration; easing.type: Style.easing } }
        }

        // The ring is made the first time it is to show.
        property Item focusRing: null
        readonly property bool ringShown: control.visualFocus
        onRingShownChanged: if (ringShown && !focusRing)
            focusRing = Style.makeFocusRing(control.indicator, () => control.visualFocus, () => control.indicator.radius + Style.focusRingWidth)
    }

    contentItem: Label {
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        verticalAlignment: Text.AlignVCenter
        text: control.text
        font: control.font
        color: control.palette.windowText
        wrapMode: Text.Wrap
    }
}
