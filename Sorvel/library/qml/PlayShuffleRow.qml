import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell

// The pair "Play" and "Shuffle" of a page that plays its content as a whole.
RowLayout {
    id: row
    required property IconTable icons
    signal playRequested()
    signal shuffleRequested()
    spacing: 12

    SecondaryButton {
        objectName: "playButton"
        text: qsTr("Play")
        icon.name: row.icons.name("play.fill")
        onClicked: row.playRequested()
    }
    SecondaryButton {
        objectName: "shuffleButton"
        text: qsTr("Shuffle")
        icon.name: row.icons.name("shuffle")
        onClicked: row.shuffleRequested()
    }
}
