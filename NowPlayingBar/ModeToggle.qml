pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.Style

// Shuffle and repeat: the symbol in the accent colour with a dot under it while the mode is on, in
// secondary text while it is off.
ToolbarButton {
    id: control
    property bool active: false

    icon.color: active ? palette.highlight : Style.faded(palette.buttonText, Style.secondaryOpacity)
    Accessible.checkable: true
    Accessible.checked: active

    Rectangle {
        objectName: "activeDot"
        visible: control.active
        width: Style.unit
        height: Style.unit
        radius: Style.unit / 2
        color: control.palette.highlight
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 1
    }
}
