pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import VSlider
import Sorvel.Style

// A vertical slider for a floating-point value: a thin two-coloured track and the kit's round handle,
// dragged up and down. A drag takes hold only when it starts near the knob; the maths is VSliderMath's.
// Up/Down move it by `keyStep`, Page Up/Down by `pageStep`, the wheel by `keyStep` a notch; each such
// step is reported once by `stepped(value)`.
Item {
    id: root
    property alias value: math.value
    property alias from: math.from
    property alias to: math.to
    property alias stepSize: math.stepSize
    readonly property alias pressed: math.pressed
    property color accentColor: palette.highlight
    /// Where the accent part of the track starts: from the bottom (`from`) by default; a gain's slider
    /// fills from its 0 dB line to the knob, and nothing at 0 dB.
    property real origin: from
    property real keyStep: 1
    property real pageStep: 3
    signal editingChanged(bool editing)
    signal moved()
    signal stepped(real value)

    function stepBy(delta) {
        if (math.stepBy(delta))
            stepped(value)
    }

    activeFocusOnTab: true
    Keys.onPressed: (event) => {
        switch (event.key) {
        case Qt.Key_Up: case Qt.Key_Right: root.stepBy(root.keyStep); break
        case Qt.Key_Down: case Qt.Key_Left: root.stepBy(-root.keyStep); break
        case Qt.Key_PageUp: root.stepBy(root.pageStep); break
        case Qt.Key_PageDown: root.stepBy(-root.pageStep); break
        case Qt.Key_Home: root.stepBy(root.from - root.value); break
        case Qt.Key_End: root.stepBy(root.to - root.value); break
        default: return
        }
        event.accepted = true
    }
    WheelHandler {
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: (event) => {
            const notches = event.angleDelta.y / 120
            if (notches !== 0)
                root.stepBy(Math.sign(notches) * Math.max(1, Math.round(Math.abs(notches))) * root.keyStep)
        }
    }

    readonly property real drawRadius: 14
    readonly property real dragRadius: 25
    readonly property real lineWidth: 4
    // A call into the maths tells the binding nothing of what it reads: the value and the range go in as
    // arguments, so that the knob follows a key, the wheel or a new value, not only a change of height.
    readonly property real knobY: root.knobAt(root.value, root.from, root.to, root.height)
    function knobAt(value: real, lower: real, upper: real, height: real): real {
        return math.knobY(height)
    }

    implicitWidth: dragRadius * 2
    implicitHeight: 150
    Accessible.role: Accessible.Slider
    Accessible.name: qsTr("Slider")

    VSliderMath {
        id: math
        onEditingChanged: editing => root.editingChanged(editing)
        onMoved: root.moved()
    }

    /// The track's y of `origin`: the bottom edge for `from`, else on the knob's scale.
    readonly property real originY: origin <= from ? height
                                    : knobY + (value - origin) * (height - 2 * drawRadius) / Math.max(1e-9, to - from)

    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.lineWidth
        height: root.height
        opacity: root.enabled ? 1 : Style.disabledOpacity
        Rectangle {
            width: parent.width
            height: parent.height
            radius: 2
            color: Style.faded(root.palette.windowText, 0.35)
        }
        Rectangle {
            objectName: "fill"
            readonly property real knob: Math.max(0, Math.min(root.height, root.knobY))
            readonly property real start: Math.max(0, Math.min(root.height, root.originY))
            width: parent.width
            y: Math.min(knob, start)
            height: Math.abs(start - knob)
            visible: height > 0.5
            radius: 2
            color: root.accentColor
        }
    }

    // The kit's handle, as on every slider; drawRadius stays the scale's inset and dragRadius the reach.
    SliderHandle {
        objectName: "knob"
        x: root.width / 2 - width / 2
        y: root.knobY - height / 2
        active: touchArea.containsMouse || root.pressed || root.activeFocus
        held: root.pressed
        ringed: root.activeFocus
        opacity: root.enabled ? 1 : Style.disabledOpacity
    }

    MouseArea {
        id: touchArea
        objectName: "touchArea"
        anchors.centerIn: parent
        width: Math.max(root.width, root.dragRadius)
        height: root.height
        preventStealing: true
        hoverEnabled: true
        onPressed: mouse => math.press(Qt.point(mouse.x - (width - root.width) / 2, mouse.y), Qt.size(root.width, root.height))
        onPositionChanged: mouse => math.move(Qt.point(mouse.x - (width - root.width) / 2, mouse.y), Qt.size(root.width, root.height))
        onReleased: math.release()
        onCanceled: math.release()
    }
}
