pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.Style
import Sorvel.App

// Signed out, the menu bar has only File ▸ Quit.
StyleMenuBar {
    id: bar
    required property AppRoot app

    StyleMenu {
        title: qsTr("&File")
        Action {
            text: qsTr("Quit")
            shortcut: StandardKey.Quit
            onTriggered: bar.app.quit()
        }
    }
}
