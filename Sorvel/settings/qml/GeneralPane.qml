import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The General pane: sync at start, "Sync now", and which of the server's libraries the app uses.
ColumnLayout {
    id: pane
    objectName: "generalSettings"
    required property QtObject panes   // SettingsPanes
    readonly property QtObject general: panes.general
    readonly property QtObject libraries: panes.libraries

    width: 450
    spacing: 20

    PaneSection {
        title: qsTr("Sync")
        bottomPadding: 16
        CheckBox {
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
        Button {
            objectName: "syncNow"
            enabled: pane.general !== null && !pane.general.syncing
            Accessible.name: qsTr("Sync now")
            onClicked: pane.general.syncNow()
            contentItem: RowLayout {
                spacing: 8
                Label {
                    text: qsTr("Sync now")
                    Layout.alignment: Qt.AlignVCenter
                }
                BusyIndicator {
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                    visible: pane.general !== null && pane.general.syncing
                    running: visible
                }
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
                checked: libraryEnabled
                onToggled: {
                    pane.libraries.toggle(index)
                    checked = Qt.binding(() => libraryEnabled)
                }
            }
        }
    }

    Item { Layout.fillHeight: true }

    Dialog {
        id: libraryAlert
        objectName: "libraryAlert"
        title: qsTr("Could not change the library")
        modal: true
        anchors.centerIn: Overlay.overlay
        width: 380
        standardButtons: Dialog.Ok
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
