pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// A slider: a 4 px groove, the part before the handle in the accent, a round 14 px handle that grows on
// hover and never hangs past the groove's ends. The arrows move it by `stepSize`, Page Up/Down by `pageStep`, the wheel by `stepSize`;
// `stepped(value)` tells once per key press or wheel notch, `committed(value)` once per step or drag
// (on release). `accessibleName` is
// read out with `valueText` ("Volume 40 percent").
Slider {
    id: control

    property real pageStep: (to - from) / 10
    property string accessibleName
    property string valueText

    signal stepped(real value)
    signal committed(real value)

    // Through increase() and decrease(), which keep a binding on `value` (an assignment would drop it).
    function stepBy(delta) {
        const before = value
        const step = stepSize > 0 ? stepSize : Math.abs(to - from) / 100
        const forward = (delta > 0) === (to >= from)
        for (let n = Math.round(Math.abs(delta) / step); n > 0 && !(forward ? position >= 1 : position <= 0); --n)
            forward ? increase() : decrease()
        if (value !== before) {
            moved()
            stepped(value)
            committed(value)
        }
    }

    /// How far in from the groove's ends the handle's centre stops: half the handle at its largest, so
    /// that at either end the handle stays on the groove rather than hanging past it. The press maps to
    /// a value over the same run (the template takes the handle's width off the groove).
    readonly property real handleInset: Style.sliderHandleHover / 2
    readonly property real travel: (orientation === Qt.Horizontal ? availableWidth : availableHeight) - 2 * handleInset

    focusPolicy: Qt.StrongFocus
    wheelEnabled: false
    implicitWidth: orientation === Qt.Horizontal ? 200 : Style.sliderHandleHover + 2 * Style.unit
    implicitHeight: orientation === Qt.Horizontal ? Style.sliderHandleHover + 2 * Style.unit : 200
    padding: Style.sliderHandleHover / 2
    opacity: enabled ? 1 : Style.disabledOpacity

    Accessible.name: valueText.length > 0 ? accessibleName + " " + valueText : accessibleName

    onPressedChanged: if (!pressed) committed(value)

    // The steps are ours rather than the template's, so that each press is one change, reported once.
    Keys.onPressed: (event) => {
        const forward = control.from <= control.to ? 1 : -1
        let delta = 0
        switch (event.key) {
        case Qt.Key_Right: case Qt.Key_Up: delta = control.stepSize; break
        case Qt.Key_Left: case Qt.Key_Down: delta = -control.stepSize; break
        case Qt.Key_PageUp: delta = control.pageStep; break
        case Qt.Key_PageDown: delta = -control.pageStep; break
        case Qt.Key_Home: delta = -Math.abs(control.to - control.from); break
        case Qt.Key_End: delta = Math.abs(control.to - control.from); break
        default: return
        }
        if (control.mirrored && (event.key === Qt.Key_Left || event.key === Qt.Key_Right))
            delta = -delta
        event.accepted = true
        control.stepBy(delta * forward)
    }

    WheelHandler {
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: (event) => {
            const notches = (event.angleDelta.y !== 0 ? event.angleDelta.y : -event.angleDelta.x) / 120
            if (notches !== 0)
                control.stepBy(Math.sign(notches) * Math.max(1, Math.round(Math.abs(notches))) * control.stepSize
                               * (control.from <= control.to ? 1 : -1))
        }
    }

    background: Item {
        readonly property bool horizontal: control.orientation === Qt.Horizontal
        x: control.leftPadding - (horizontal ? 0 : Style.sliderGroove / 2) + (horizontal ? 0 : control.availableWidth / 2)
        y: control.topPadding + (horizontal ? control.availableHeight / 2 - Style.sliderGroove / 2 : 0)
        implicitWidth: horizontal ? 200 : Style.sliderGroove
        implicitHeight: horizontal ? Style.sliderGroove : 200
        width: horizontal ? control.availableWidth : Style.sliderGroove
        height: horizontal ? Style.sliderGroove : control.availableHeight

        Rectangle {
            anchors.fill: parent
            radius: Style.sliderGroove / 2
            color: Style.faded(control.palette.windowText, 0.2)
        }
        // Up to the handle's centre.
        Rectangle {
            objectName: "played"
            readonly property real along: control.handleInset + control.visualPosition * control.travel
            x: 0
            y: parent.horizontal ? 0 : along
            width: parent.horizontal ? along : parent.width
            height: parent.horizontal ? parent.height : parent.height - along
            radius: Style.sliderGroove / 2
            color: control.palette.highlight
        }
    }

    handle: SliderHandle {
        objectName: "handle"
        x: control.leftPadding + (control.orientation === Qt.Horizontal
                                  ? control.handleInset + control.visualPosition * control.travel - width / 2
                                  : (control.availableWidth - width) / 2)
        y: control.topPadding + (control.orientation === Qt.Horizontal
                                 ? (control.availableHeight - height) / 2
                                 : control.handleInset + control.visualPosition * control.travel - height / 2)
        active: control.hovered || control.pressed || control.visualFocus
        held: control.pressed
        ringed: control.visualFocus
    }
}
