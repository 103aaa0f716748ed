pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Style

// "Play" (the primary button) and "Shuffle" (the secondary), centred under the centred header above them;
// each click emits its signal once. `tools` (a page's "More…") sits beside Shuffle, outside the centring,
// so the pair stays under the title.
Item {
    id: actions
    property var icons: null
    property Component tools: null
    signal play()
    signal shuffle()

    implicitHeight: pair.implicitHeight
    implicitWidth: pair.implicitWidth + (toolsHost.visible ? 2 * (Style.gapSmall + toolsHost.implicitWidth) : 0)

    RowLayout {
        id: pair
        objectName: "quickPlayPair"
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: Style.gapSmall

        PrimaryButton {
            objectName: "playButton"
            text: qsTr("Play")
            Accessible.name: text
            icon.name: actions.icons ? actions.icons.name("play.fill") : ""
            onClicked: actions.play()
        }
        SecondaryButton {
            objectName: "shuffleButton"
            text: qsTr("Shuffle")
            Accessible.name: text
            icon.name: actions.icons ? actions.icons.name("shuffle") : ""
            onClicked: actions.shuffle()
        }
    }
    ComponentHost {
        id: toolsHost
        anchors.left: pair.right
        anchors.leftMargin: Style.gapSmall
        anchors.verticalCenter: pair.verticalCenter
        component: actions.tools
        active: actions.tools !== null
        visible: item !== null
    }
}
