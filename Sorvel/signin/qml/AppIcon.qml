pragma ComponentBehavior: Bound
import QtQuick
import BlurhashImage
import Sorvel.Style

// The application icon with its soft double shadow, at the sign-in steps' icon size unless sized.
Item {
    id: root
    implicitWidth: Style.onboardingIconSize
    implicitHeight: Style.onboardingIconSize
    Accessible.role: Accessible.Graphic
    Accessible.name: qsTr("Sorvel")

    // The artwork's measures are in 160ths of its side: corners of 45, shadows 4 below it.
    readonly property real unit: icon.width / 160

    Repeater {
        model: [{ blur: 14.45, color: Style.faded(Style.shadow, 0.25) }, { blur: 6.8, color: Style.faded(Style.shadow, 0.05) }]
        SoftShadow {
            id: shadow
            required property var modelData
            readonly property real spread: shadow.modelData.blur * root.unit
            x: icon.x - shadow.spread
            y: icon.y - shadow.spread + 4 * root.unit
            width: icon.width + 2 * shadow.spread
            height: icon.height + 2 * shadow.spread
            radius: 45 * root.unit
            blur: shadow.spread
            color: shadow.modelData.color
        }
    }
    Image {
        id: icon
        anchors.fill: parent
        source: "AppIcon.svg"
        sourceSize: Qt.size(2 * root.width, 2 * root.height)
        smooth: true
    }
}
