pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Style
import Sorvel.Settings

// The General pane: sync at start, "Sync now" (it shows that it runs, then when it finished), and which
// of the server's libraries the app uses.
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
        StyleSwitch {
            objectName: "syncAtStart"
            leftPadding: 0
            text: qsTr("Sync when launching the app")
            checked: pane.general ? pane.general.syncWhenAppStarts : false
            onToggled: {
                if (pane.general)
                    pane.general.syncWhenAppStarts = checked
                checked = Qt.binding(() => pane.general ? pane.general.syncWhenAppStarts : false)
            }
        }
        RowLayout {
            spacing: Style.gap
            SecondaryButton {
                objectName: "syncNow"
                text: qsTr("Sync now")
                icon.name: "view-refresh"
                enabled: pane.general !== null && !pane.general.syncing
                onClicked: pane.general.syncNow()
            }
            BusyIndicator {
                objectName: "syncRunning"
                Layout.preferredWidth: Style.buttonHeight
                Layout.preferredHeight: Style.buttonHeight
                visible: running
                running: pane.general !== null && pane.general.syncing
                Accessible.name: qsTr("Syncing")
            }
            SecondaryLabel {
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
            CheckBox {
                id: libraryBox
                required property int index
                required property string name
                required property bool libraryEnabled
                objectName: "library-" + index
                leftPadding: 0
                text: name
                Accessible.name: text
                // The library's name is text, never markup.
                contentItem: Text {
                    leftPadding: libraryBox.indicator.width + libraryBox.spacing
                    text: libraryBox.text
                    textFormat: Text.PlainText
                    font: libraryBox.font
                    color: libraryBox.palette.windowText
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                }
                FocusRing { anchors.fill: libraryBox.indicator; shown: libraryBox.visualFocus }
                checked: libraryEnabled
                onToggled: {
                    pane.libraries.toggle(index)
                    checked = Qt.binding(() => libraryEnabled)
                }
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
