import QtQuick
import QtQuick.Controls

// Shuffle and repeat: the symbol in the accent colour with a dot under it while the mode is on.
ToolButton {
    id: control
    property bool active: false

    display: AbstractButton.IconOnly
    icon.color: active ? palette.highlight : palette.buttonText
    Accessible.checkable: true
    Accessible.checked: active

    Rectangle {
        objectName: "activeDot"
        visible: control.active
        width: 4
        height: 4
        radius: 2
        color: control.palette.highlight
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 1
    }
}
