import QtQuick
import QtQuick.Controls
import VSlider

// A vertical slider for a floating-point value: a thin two-coloured track and a round knob that is
// dragged up and down. A drag takes hold only when it starts near the knob; the maths is VSliderMath's.
Item {
    id: root
    property alias value: math.value
    property alias from: math.from
    property alias to: math.to
    property alias stepSize: math.stepSize
    readonly property alias pressed: math.pressed
    property color accentColor: palette.highlight
    signal editingChanged(bool editing)
    signal moved()

    readonly property real drawRadius: 14
    readonly property real dragRadius: 25
    readonly property real lineWidth: 4
    readonly property real knobY: math.knobY(height)

    implicitWidth: dragRadius * 2
    implicitHeight: 150
    Accessible.role: Accessible.Slider
    Accessible.name: qsTr("Slider")

    VSliderMath {
        id: math
        onEditingChanged: editing => root.editingChanged(editing)
        onMoved: root.moved()
    }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.lineWidth
        opacity: root.enabled ? 1 : 0.4
        Rectangle {
            width: parent.width
            height: Math.max(0, Math.min(root.height, root.knobY))
            radius: 2
            color: root.palette.windowText
            opacity: 0.35
        }
        Rectangle {
            width: parent.width
            height: Math.max(0, root.height - Math.max(0, Math.min(root.height, root.knobY)))
            radius: 2
            color: root.accentColor
        }
    }

    Rectangle {
        id: knobShadow
        width: root.drawRadius * 2
        height: width
        radius: width / 2
        x: root.width / 2 - root.drawRadius
        y: root.knobY - root.drawRadius + 2
        color: "black"
        opacity: root.enabled ? 0.2 : 0.06
    }
    Rectangle {
        objectName: "knob"
        width: root.drawRadius * 2
        height: width
        radius: width / 2
        x: root.width / 2 - root.drawRadius
        y: root.knobY - root.drawRadius
        color: "white"
        border.width: 1
        border.color: Qt.rgba(0, 0, 0, 0.12)
    }

    MouseArea {
        objectName: "touchArea"
        anchors.centerIn: parent
        width: Math.max(root.width, root.dragRadius)
        height: root.height
        preventStealing: true
        onPressed: mouse => math.press(Qt.point(mouse.x - (width - root.width) / 2, mouse.y), Qt.size(root.width, root.height))
        onPositionChanged: mouse => math.move(Qt.point(mouse.x - (width - root.width) / 2, mouse.y), Qt.size(root.width, root.height))
        onReleased: math.release()
        onCanceled: math.release()
    }
}
