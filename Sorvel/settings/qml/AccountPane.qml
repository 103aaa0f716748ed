pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Style
import Sorvel.Settings

// The Account pane: "Sign out…" behind a confirmation.
ColumnLayout {
    id: pane
    objectName: "accountSettings"
    required property SettingsPanes panes

    width: 450
    spacing: 20

    PaneSection {
        title: ""
        SecondaryButton {
            objectName: "signOut"
            text: qsTr("Sign out…")
            ink: Style.negative
            onClicked: signOutAlert.open()
        }
    }

    Item { Layout.fillHeight: true }

    StyleDialog {
        id: signOutAlert
        objectName: "signOutAlert"
        title: qsTr("Are you sure you want to sign out?")
        acceptText: qsTr("Sign out")
        destructive: true
        acceptButton.objectName: "confirmSignOut"
        rejectButton.objectName: "cancelSignOut"
        onAccepted: pane.panes.signOut()
    }
}
