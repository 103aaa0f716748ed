import QtQuick
import Qt5Compat.GraphicalEffects

// The application icon of the welcome page: 160 by 160 with a soft double shadow.
Item {
    id: root
    implicitWidth: 160
    implicitHeight: 160
    Accessible.role: Accessible.Graphic
    Accessible.name: qsTr("Sorvel")

    // The shadows lie under the icon, which covers the copy of it that each effect draws.
    DropShadow {
        anchors.fill: icon
        source: icon
        transparentBorder: true
        color: Qt.rgba(0.2, 0.2, 0.2, 0.25)
        radius: 14.45
        samples: 29
        verticalOffset: 4
    }
    DropShadow {
        anchors.fill: icon
        source: icon
        transparentBorder: true
        color: Qt.rgba(0, 0, 0, 0.05)
        radius: 6.8
        samples: 15
        verticalOffset: 4
    }
    Image {
        id: icon
        anchors.fill: parent
        source: "AppIcon.svg"
        sourceSize: Qt.size(320, 320)
        smooth: true
    }
}
