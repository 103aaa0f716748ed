pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Session
import Sorvel.SignIn
import Sorvel.Style
import Sorvel.Shell

// The first full sync of a new account: a progress bar over its running step, and an alert with
// "Retry" and "Sign out" when it fails.
Pane {
    id: screen
    objectName: "firstSyncScreen"
    required property FirstSyncController controller
    /// The step now running, as the controller reports it.
    property string syncTypeJson: controller.syncTypeJson
    /// Its alert, with the padding around it.
    readonly property int minimumLayoutWidth: alert.width + 2 * screen.padding

    padding: 40
    Component.onCompleted: controller.appear()

    SyncStatusLabelModel {
        id: status
        syncTypeJson: screen.syncTypeJson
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
            objectName: "firstSyncText"
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            // One sentence a line, so that neither breaks off a lone last word.
            text: qsTr("Sorvel copies your music library from the server once.\nThis takes a moment.")
            opacity: Style.secondaryOpacity
        }
        // How far the sync has come: filled by the step's count where it has one, moving otherwise.
        ProgressBar {
            objectName: "firstSyncProgress"
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            Layout.topMargin: Style.gap
            indeterminate: !status.determinate
            from: 0
            to: 1
            value: status.determinate ? Math.min(1, status.progress) : 0
            Accessible.name: status.active ? status.text : qsTr("Syncing")
        }
        Label {
            objectName: "firstSyncStep"
            Layout.alignment: Qt.AlignHCenter
            text: status.text
            textFormat: Text.PlainText
            // Kept in the layout without a step, so that the bar does not move when one starts.
            opacity: status.active ? Style.secondaryOpacity : 0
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
                DialogButtonBox.buttonRole: Dialog.RejectRole
                onClicked: screen.controller.retry()
            }
            Button {
                objectName: "signOutButton"
                text: qsTr("Sign out")
                DialogButtonBox.buttonRole: Dialog.DestructiveRole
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
