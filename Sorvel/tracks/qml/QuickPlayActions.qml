import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell

// "Play" and "Shuffle", equally wide; each click emits its signal once.
RowLayout {
    id: actions
    property var icons: null
    signal play()
    signal shuffle()
    spacing: 8

    SecondaryButton {
        objectName: "playButton"
        text: qsTr("Play")
        Accessible.name: text
        icon.name: actions.icons ? actions.icons.name("play.fill") : ""
        Layout.preferredWidth: 1
        onClicked: actions.play()
    }
    SecondaryButton {
        objectName: "shuffleButton"
        text: qsTr("Shuffle")
        Accessible.name: text
        icon.name: actions.icons ? actions.icons.name("shuffle") : ""
        Layout.preferredWidth: 1
        onClicked: actions.shuffle()
    }
}
