pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Style

// "Play" (the primary button) and "Shuffle" (the secondary), compact and at the row's start; each
// click emits its signal once.
RowLayout {
    id: actions
    property var icons: null
    signal play()
    signal shuffle()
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
    Item { Layout.fillWidth: true }
}
