pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.Style
import Sorvel.Shell
import Sorvel.App

// The signed-in menu bar: File, View, Controls, Account and Help.
StyleMenuBar {
    id: bar
    required property AppRoot app
    required property WindowState windowState
    required property AccountMenuModel accountMenu
    required property HelpMenuModel helpMenu
    required property SidebarModel sidebarModel
    required property ControlsMenuModel controlsMenu

    signal settingsRequested()
    signal sidebarToggled()

    StyleMenu {
        title: qsTr("&File")
        Action {
            text: qsTr("Settings…")
            shortcut: "Ctrl+,"
            onTriggered: bar.settingsRequested()
        }
        MenuSeparator {}
        Action {
            text: qsTr("Quit")
            shortcut: StandardKey.Quit
            onTriggered: bar.app.quit()
        }
    }

    StyleMenu {
        title: qsTr("&View")
        Action {
            text: qsTr("Toggle sidebar")
            shortcut: "F9"
            onTriggered: bar.sidebarToggled()
        }
        Action {
            text: qsTr("Toggle queue")
            shortcut: "Ctrl+I"
            onTriggered: bar.windowState.toggleUpNextInspector()
        }
        Action {
            text: qsTr("Customize sidebar…")
            onTriggered: bar.sidebarModel.requestCustomization()
        }
    }

    StyleMenu {
        title: qsTr("&Controls")
        Action {
            text: bar.controlsMenu.playPauseTitle
            shortcut: "Space"
            enabled: bar.controlsMenu.playPauseEnabled
            onTriggered: bar.controlsMenu.playPause()
        }
        Action {
            text: qsTr("Next Track")
            shortcut: "Ctrl+Right"
            enabled: bar.controlsMenu.nextEnabled
            onTriggered: bar.controlsMenu.nextTrack()
        }
        Action {
            text: qsTr("Previous Track")
            shortcut: "Ctrl+Left"
            enabled: bar.controlsMenu.previousEnabled
            onTriggered: bar.controlsMenu.previousTrack()
        }
        MenuSeparator {}
        Action {
            text: qsTr("Increase volume")
            shortcut: "Ctrl+Up"
            onTriggered: bar.controlsMenu.increaseVolume()
        }
        Action {
            text: qsTr("Decrease volume")
            shortcut: "Ctrl+Down"
            onTriggered: bar.controlsMenu.decreaseVolume()
        }
        MenuSeparator {}
        StyleMenu {
            title: qsTr("Shuffle")
            ActionGroup { id: shuffleGroup }
            Action {
                //: Shuffle mode menu option
                text: qsTr("Off")
                checkable: true
                checked: bar.controlsMenu.shuffleMode === 0
                ActionGroup.group: shuffleGroup
                onTriggered: bar.controlsMenu.setShuffleMode(0)
            }
            Action {
                //: Shuffle mode menu option
                text: qsTr("On")
                checkable: true
                checked: bar.controlsMenu.shuffleMode === 1
                ActionGroup.group: shuffleGroup
                onTriggered: bar.controlsMenu.setShuffleMode(1)
            }
        }
        StyleMenu {
            title: qsTr("Repeat")
            ActionGroup { id: repeatGroup }
            Action {
                //: Repeat mode menu option
                text: qsTr("Off")
                checkable: true
                checked: bar.controlsMenu.repeatMode === 0
                ActionGroup.group: repeatGroup
                onTriggered: bar.controlsMenu.setRepeatMode(0)
            }
            Action {
                //: Repeat mode menu option
                text: qsTr("All")
                checkable: true
                checked: bar.controlsMenu.repeatMode === 1
                ActionGroup.group: repeatGroup
                onTriggered: bar.controlsMenu.setRepeatMode(1)
            }
            Action {
                //: Repeat mode menu option
                text: qsTr("One")
                checkable: true
                checked: bar.controlsMenu.repeatMode === 2
                ActionGroup.group: repeatGroup
                onTriggered: bar.controlsMenu.setRepeatMode(2)
            }
        }
    }

    StyleMenu {
        title: qsTr("&Account")
        StyleMenuItem {
            id: userNameItem
            objectName: "accountUserName"
            text: bar.accountMenu.userName
            visible: bar.accountMenu.userNameVisible
            height: visible ? implicitHeight : 0
            enabled: false
        }
        StyleMenuItem {
            id: serverItem
            objectName: "accountServer"
            text: bar.accountMenu.serverAddress
            enabled: false
        }
        StyleMenuItem {
            objectName: "accountVersion"
            text: bar.accountMenu.versionText
            visible: bar.accountMenu.versionVisible
            height: visible ? implicitHeight : 0
            enabled: false
        }
        Action {
            text: qsTr("Sign out")
            onTriggered: bar.accountMenu.signOut()
        }
        MenuSeparator {}
        Action {
            text: qsTr("Refresh")
            shortcut: "Ctrl+R"
            enabled: bar.accountMenu.refreshEnabled
            onTriggered: bar.accountMenu.refresh()
        }
        Action {
            text: qsTr("Sync")
            shortcut: "Ctrl+Shift+R"
            enabled: bar.accountMenu.syncEnabled
            onTriggered: bar.accountMenu.sync()
        }
    }

    StyleMenu {
        id: helpMenu
        title: qsTr("&Help")
        Component.onCompleted: {
            const entries = bar.helpMenu.entries
            for (let i = 0; i < entries.length; ++i) {
                if (entries[i].divider)
                    helpMenu.addItem(separator.createObject(bar))
                else
                    helpMenu.addItem(link.createObject(bar, {text: entries[i].text, entryIndex: i}))
            }
        }
    }

    Component {
        id: separator
        MenuSeparator {}
    }
    Component {
        id: link
        StyleMenuItem {
            property int entryIndex: -1
            onTriggered: bar.helpMenu.open(entryIndex)
        }
    }
}
