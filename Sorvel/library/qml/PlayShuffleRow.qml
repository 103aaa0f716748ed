import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell

// The pair "Play" and "Shuffle" of a page that plays its content as a whole, equally wide (the
// same preferred width lets the row share its width evenly, whatever the texts).
RowLayout {
    id: row
    required property IconTable icons
    signal playRequested()
    signal shuffleRequested()
    spacing: 12

    SecondaryButton {
        objectName: "playButton"
        text: qsTr("Play")
        Accessible.name: text
        icon.name: row.icons.name("play.fill")
        Layout.preferredWidth: 1
        onClicked: row.playRequested()
    }
    SecondaryButton {
        objectName: "shuffleButton"
        text: qsTr("Shuffle")
        Accessible.name: text
        icon.name: row.icons.name("shuffle")
        Layout.preferredWidth: 1
        onClicked: row.shuffleRequested()
    }
}
