pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Sorvel.Settings
import Sorvel.Shell
import Sorvel.Style
import Sorvel.App

// The settings window: a toolbar of three panes over their content, 450 wide; opens on General.
ApplicationWindow {
    id: settings
    objectName: "settingsWindow"
    required property SettingsPanes settingsPanes
    required property ControlsMenuModel controlsMenu
    required property AppRoot app

    title: qsTr("Settings")
    width: 450 + 48
    height: 520
    minimumWidth: width
    maximumWidth: width

    Component.onCompleted: ColorScheme.follow(settings)

    function raiseWindow() {
        show()
        raise()
        requestActivate()
    }

    Shortcut {
        sequence: "Escape"
        onActivated: settings.close()
    }
    WindowShortcuts {
        controlsMenu: settings.controlsMenu
        app: settings.app
        onSettingsRequested: settings.raiseWindow()
    }

    header: Rectangle {
        implicitHeight: tabs.implicitHeight + 2 * Style.gapSmall
        color: Style.window
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Style.faded(Style.mid, 0.5)
        }
        StyleTabBar {
            id: tabs
            objectName: "settingsTabs"
            anchors.centerIn: parent
            name: qsTr("Settings")
            Repeater {
                model: [
                    { id: "general", title: qsTr("General"), icon: "", source: Style.settingsIcon },
                    { id: "equalizer", title: qsTr("Equalizer"), icon: "view-media-equalizer" },
                    { id: "account", title: qsTr("Account"), icon: "user-identity" }
                ]
                StyleTabButton {
                    required property var modelData
                    required property int index
                    objectName: "pane-" + modelData.id
                    text: modelData.title
                    icon.name: modelData.icon
                    icon.source: modelData.source !== undefined ? modelData.source : ""
                    current: panes.currentIndex === index
                    onClicked: panes.currentIndex = index
                }
            }
        }
    }

    StackLayout {
        id: panes
        objectName: "settingsPanes"
        anchors.fill: parent
        anchors.margins: 24
        currentIndex: 0

        GeneralPane {
            objectName: "generalPane"
            panes: settings.settingsPanes
        }
        EqualizerPane {
            objectName: "equalizerPane"
            panes: settings.settingsPanes
        }
        AccountPane {
            objectName: "accountPane"
            panes: settings.settingsPanes
        }
    }
}
