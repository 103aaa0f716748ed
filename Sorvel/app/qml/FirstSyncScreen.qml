import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Session
import Sorvel.SignIn
import Sorvel.Style
import Sorvel.Shell

// The first full sync of a new account: its running step, and an alert with "Retry" and "Sign out"
// when it fails.
Pane {
    id: screen
    objectName: "firstSyncScreen"
    required property FirstSyncController controller
    /// Its alert, with the padding around it.
    readonly property int minimumLayoutWidth: alert.width + 2 * screen.padding

    padding: 40
    Component.onCompleted: controller.appear()

    SyncStatusLabelModel {
        id: status
        syncTypeJson: screen.controller.syncTypeJson
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width, 420)
        spacing: 12

        AppIcon {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 12
            Layout.preferredWidth: 96
            Layout.preferredHeight: 96
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Setting up your library")
            font.pointSize: Style.headlineSize
            font.weight: Font.DemiBold
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTr("Sorvel copies your music library from the server once. This takes a moment.")
            opacity: Style.secondaryOpacity
        }
        Item {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            implicitWidth: Math.max(label.implicitWidth, spinner.implicitWidth)
            implicitHeight: Math.max(label.implicitHeight, spinner.implicitHeight)
            SyncStatusLabel {
                id: label
                anchors.centerIn: parent
                model: status
                vertical: true
                visible: status.active
                opacity: Style.secondaryOpacity
            }
            BusyIndicator {
                id: spinner
                anchors.centerIn: parent
                visible: !status.active
                running: visible
                Accessible.name: qsTr("Syncing")
            }
        }
    }

    Dialog {
        id: alert
        objectName: "firstSyncAlert"
        modal: true
        anchors.centerIn: Overlay.overlay
        width: 480
        padding: 24
        title: screen.controller.errorTitle
        visible: screen.controller.failed
        closePolicy: Popup.NoAutoClose
        footer: DialogButtonBox {
            Button {
                objectName: "retryButton"
                text: qsTr("Retry")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: screen.controller.retry()
            }
            Button {
                objectName: "signOutButton"
                text: qsTr("Sign out")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: screen.controller.signOut()
            }
        }
        Label {
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTr("The library could not be synced. Try again, or sign out and sign in to another server.")
        }
    }
}
