pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Session
import Sorvel.SignIn
import Sorvel.Style
import Sorvel.Shell

// The first full sync of a new account, in the sign-in steps' column: a progress bar with the running
// step and its count, and an alert with "Retry" and "Sign out" when it fails.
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

    OnboardingColumn {
        anchors.fill: parent
        title: qsTr("Setting up your library")
        // One sentence a line, so that neither breaks off a lone last word.
        subtitle: qsTr("Sorvel copies your music library from the server once.\nThis takes a moment.")
        subtitleObjectName: "firstSyncText"
        bodySpacing: Style.gapSmall

        // How far the step has come: filled by its count once the server gave its total, moving before.
        StyleProgressBar {
            objectName: "firstSyncProgress"
            Layout.fillWidth: true
            Layout.topMargin: Style.gapSmall
            indeterminate: !status.determinate
            from: 0
            to: 1
            value: status.determinate ? Math.min(1, status.progress) : 0
            Accessible.name: status.active ? status.text : qsTr("Syncing")
            Accessible.description: status.countText
        }
        // The step at the start, its count at the end; kept in the layout without a step, so that the
        // bar does not move when one starts.
        RowLayout {
            Layout.fillWidth: true
            spacing: Style.gap
            Label {
                objectName: "firstSyncStep"
                Layout.fillWidth: true
                text: status.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                opacity: status.active ? Style.secondaryOpacity : 0
            }
            Label {
                objectName: "firstSyncCount"
                text: status.countText
                textFormat: Text.PlainText
                opacity: Style.secondaryOpacity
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
