import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl

// The 70 by 70 icon tile at the head of the server and credentials pages.
Rectangle {
    id: root
    required property string iconName
    implicitWidth: 70
    implicitHeight: 70
    width: 70
    height: 70
    radius: 12
    color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.08)
    Accessible.role: Accessible.Graphic
    Accessible.ignored: true

    IconImage {
        anchors.centerIn: parent
        name: root.iconName
        sourceSize: Qt.size(32, 32)
        color: Qt.rgba(root.palette.text.r, root.palette.text.g, root.palette.text.b, 0.65)
    }
}
