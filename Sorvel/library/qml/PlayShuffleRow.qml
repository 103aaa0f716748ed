pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell as Shell
import Sorvel.Style

// (Sorvel.Shell qualified: it still has a SecondaryButton of its own.)
// The pair "Play" and "Shuffle" of a page that plays its content as a whole: Play the primary button,
// Shuffle the secondary, both compact and at the row's start (never stretched across the page).
RowLayout {
    id: row
    required property Shell.IconTable icons
    signal playRequested()
    signal shuffleRequested()
    spacing: Style.gapSmall

    PrimaryButton {
        objectName: "playButton"
        text: qsTr("Play")
        Accessible.name: text
        icon.name: row.icons.name("play.fill")
        onClicked: row.playRequested()
    }
    SecondaryButton {
        objectName: "shuffleButton"
        text: qsTr("Shuffle")
        Accessible.name: text
        icon.name: row.icons.name("shuffle")
        onClicked: row.shuffleRequested()
    }
    Item { Layout.fillWidth: true }
}
