pragma ComponentBehavior: Bound
import QtQuick
import BlurhashImage
import Sorvel.Style

// The application icon of the welcome page: 160 by 160 with a soft double shadow.
Item {
    id: root
    implicitWidth: 160
    implicitHeight: 160
    Accessible.role: Accessible.Graphic
    Accessible.name: qsTr("Sorvel")

    // The shadows lie under the icon: a tile with corners of 45 in 160, the shadows 4 below it.
    Repeater {
        model: [{ blur: 14.45, color: Style.faded(Style.shadow, 0.25) }, { blur: 6.8, color: Style.faded(Style.shadow, 0.05) }]
        SoftShadow {
            id: shadow
            required property var modelData
            x: icon.x - shadow.blur
            y: icon.y - shadow.blur + 4
            width: icon.width + 2 * shadow.blur
            height: icon.height + 2 * shadow.blur
            radius: icon.width * 45 / 160
            blur: shadow.modelData.blur
            color: shadow.modelData.color
        }
    }
    Image {
        id: icon
        anchors.fill: parent
        source: "AppIcon.svg"
        sourceSize: Qt.size(320, 320)
        smooth: true
    }
}
