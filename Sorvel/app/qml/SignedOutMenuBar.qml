import QtQuick
import QtQuick.Controls

// Signed out, the menu bar has only File ▸ Quit.
MenuBar {
    id: bar
    required property QtObject app

    Menu {
        title: qsTr("&File")
        Action {
            text: qsTr("Quit")
            shortcut: StandardKey.Quit
            onTriggered: bar.app.quit()
        }
    }
}
