pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Sorvel.Style

// The 70 by 70 icon tile at the head of the server and credentials pages.
Rectangle {
    id: root
    required property string iconName
    implicitWidth: 70
    implicitHeight: 70
    width: 70
    height: 70
    radius: 12
    color: Style.faded(palette.text, 0.08)
    Accessible.role: Accessible.Graphic
    Accessible.ignored: true

    IconImage {
        anchors.centerIn: parent
        name: root.iconName
        sourceSize: Qt.size(32, 32)
        color: Style.faded(root.palette.text, 0.65)
    }
}
