pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Sorvel.Style
import Sorvel.Settings

// The Account pane: who is signed in, to which server, as which device, and "Sign out…" behind a
// confirmation.
ColumnLayout {
    id: pane
    objectName: "accountSettings"
    required property SettingsPanes panes
    readonly property AccountPaneModel account: pane.panes.account

    width: 450
    spacing: 20

    PaneSection {
        title: qsTr("User")
        RowLayout {
            spacing: Style.gapSmall
            baselineOffset: userName.y + userName.baselineOffset
            IconImage {
                objectName: "accountAvatar"
                name: "user-identity"
                sourceSize.width: Style.rowCoverSize
                sourceSize.height: Style.rowCoverSize
                color: Style.windowText
            }
            Label {
                id: userName
                objectName: "accountUser"
                Layout.fillWidth: true
                text: pane.account.userName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Style.headlineFont
            }
        }
    }

    PaneSection {
        title: qsTr("Server")
        Label {
            objectName: "accountServerName"
            Layout.fillWidth: true
            visible: text.length > 0
            text: pane.account.serverName
            textFormat: Text.PlainText
            elide: Text.ElideRight
        }
        // Under the server's name, the address is a detail.
        Label {
            objectName: "accountServer"
            Layout.fillWidth: true
            font: pane.account.serverName.length > 0 ? Style.captionFont : Style.bodyFont
            opacity: pane.account.serverName.length > 0 ? Style.secondaryOpacity : 1
            text: pane.account.serverAddress
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
        }
        SecondaryLabel {
            objectName: "accountServerVersion"
            Layout.fillWidth: true
            Layout.topMargin: -Style.unit
            visible: text.length > 0
            text: pane.account.versionText
            font: Style.captionFont
        }
    }

    PaneSection {
        title: qsTr("This device")
        Label {
            objectName: "accountDevice"
            Layout.fillWidth: true
            text: pane.account.deviceName
            textFormat: Text.PlainText
            elide: Text.ElideRight
        }
        SecondaryLabel {
            Layout.fillWidth: true
            Layout.topMargin: -Style.unit
            text: qsTr("The name the server lists this computer under.")
            font: Style.captionFont
            wrapMode: Text.Wrap
            elide: Text.ElideNone
        }
    }

    PaneSection {
        title: qsTr("Account")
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
