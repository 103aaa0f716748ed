pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Style
import Sorvel.Settings

// The General pane: sync at start, "Sync now" (it shows that it runs, then when it finished), which
// of the server's libraries the app uses, and how much the stream cache keeps.
ColumnLayout {
    id: pane
    objectName: "generalSettings"
    required property SettingsPanes panes
    readonly property GeneralPaneController general: pane.panes.general
    readonly property LibrariesModel libraries: pane.panes.libraries

    width: 450
    spacing: 20

    /// When the last sync run from here ended (this window's memory; none yet).
    property date syncFinishedAt
    property bool syncRan: false
    Connections {
        target: pane.general
        function onSyncingChanged() {
            if (pane.general.syncing) {
                pane.syncRan = true
            } else if (pane.syncRan) {
                pane.syncFinishedAt = new Date()
            }
        }
    }

    PaneSection {
        title: qsTr("Sync")
        bottomPadding: 16
        // The switch, and "Sync now" at the row's end; what the sync does under them.
        RowLayout {
            Layout.fillWidth: true
            spacing: Style.gap
            baselineOffset: syncAtStart.y + syncAtStart.baselineOffset
            StyleSwitch {
                id: syncAtStart
                objectName: "syncAtStart"
                Layout.fillWidth: true
                leftPadding: 0
                text: qsTr("Sync when launching the app")
                checked: pane.general ? pane.general.syncWhenAppStarts : false
                onToggled: {
                    if (pane.general)
                        pane.general.syncWhenAppStarts = checked
                    checked = Qt.binding(() => pane.general ? pane.general.syncWhenAppStarts : false)
                }
            }
            SecondaryButton {
                objectName: "syncNow"
                text: qsTr("Sync now")
                icon.name: "view-refresh"
                enabled: pane.general !== null && !pane.general.syncing
                onClicked: pane.general.syncNow()
            }
        }
        RowLayout {
            spacing: Style.gap
            visible: syncRunning.running || syncStatus.text.length > 0
            BusyIndicator {
                id: syncRunning
                objectName: "syncRunning"
                Layout.preferredWidth: Style.buttonHeight
                Layout.preferredHeight: Style.buttonHeight
                visible: running
                running: pane.general !== null && pane.general.syncing
                Accessible.name: qsTr("Syncing")
            }
            SecondaryLabel {
                id: syncStatus
                objectName: "syncStatus"
                Layout.fillWidth: true
                text: pane.general !== null && pane.general.syncing
                      ? qsTr("Syncing…")
                      : (pane.syncRan ? qsTr("Finished at %1").arg(Qt.formatTime(pane.syncFinishedAt, Locale.ShortFormat)) : "")
                visible: text.length > 0
                Accessible.role: Accessible.StatusBar
            }
        }
    }

    PaneSection {
        title: qsTr("Libraries")
        Repeater {
            model: pane.libraries
            StyleCheckBox {
                id: libraryBox
                required property int index
                required property string name
                required property bool libraryEnabled
                objectName: "library-" + index
                leftPadding: 0
                text: name
                checked: libraryEnabled
                onToggled: {
                    pane.libraries.toggle(index)
                    checked = Qt.binding(() => libraryEnabled)
                }
            }
        }
    }

    PaneSection {
        title: qsTr("Stream cache")
        StyleComboBox {
            objectName: "cacheLimit"
            text: pane.general ? pane.general.cacheLimitText : ""
            enabled: pane.general !== null
            menu: cacheMenu
            Accessible.name: qsTr("Stream cache size: %1").arg(text)
        }
        SecondaryLabel {
            Layout.fillWidth: true
            text: qsTr("Songs streamed lately are kept up to this size and play again without the network. A new size applies from the next start.")
            font: Style.captionFont
            wrapMode: Text.Wrap
            elide: Text.ElideNone
        }
        StyleMenu {
            id: cacheMenu
            objectName: "cacheLimitMenu"
            Instantiator {
                model: pane.general ? pane.general.cacheChoices : []
                delegate: StyleMenuItem {
                    required property var modelData
                    objectName: "cacheLimit-" + modelData.bytes
                    text: modelData.text
                    checkable: true
                    checked: pane.general !== null && modelData.bytes === pane.general.cacheLimit
                    onTriggered: pane.general.setCacheLimit(modelData.bytes)
                }
                onObjectAdded: (index, object) => cacheMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => cacheMenu.removeItem(object)
            }
        }
    }

    Item { Layout.fillHeight: true }

    StyleDialog {
        id: libraryAlert
        objectName: "libraryAlert"
        title: qsTr("Could not change the library")
        rejectText: ""
        Label {
            width: libraryAlert.availableWidth
            text: pane.libraries.errorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        onClosed: pane.libraries.clearError()
    }
    Connections {
        target: pane.libraries
        function onErrorTextChanged() {
            if (pane.libraries.errorText.length > 0)
                libraryAlert.open()
        }
    }
}
