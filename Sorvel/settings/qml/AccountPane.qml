import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell

// The Account pane: "Sign out…" behind a confirmation.
ColumnLayout {
    id: pane
    objectName: "accountSettings"
    required property QtObject panes   // SettingsPanes

    width: 450
    spacing: 20

    PaneSection {
        title: ""
        Button {
            objectName: "signOut"
            text: qsTr("Sign out…")
            palette.buttonText: ColorScheme.negative
            onClicked: signOutAlert.open()
        }
    }

    Item { Layout.fillHeight: true }

    Dialog {
        id: signOutAlert
        objectName: "signOutAlert"
        title: qsTr("Are you sure you want to sign out?")
        modal: true
        anchors.centerIn: Overlay.overlay
        footer: DialogButtonBox {
            Button {
                objectName: "confirmSignOut"
                text: qsTr("Sign out")
                palette.buttonText: ColorScheme.negative
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: {
                    signOutAlert.close()
                    pane.panes.signOut()
                }
            }
            Button {
                objectName: "cancelSignOut"
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }
}
