pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Style
import Sorvel.SignIn

// The credentials page: Quick Connect (when the server offers it) above the user name and password.
// Quick Connect runs while the page is shown and stops when it goes.
Item {
    id: page
    required property CredentialsController controller
    readonly property QuickConnectController quickConnect: page.controller.quickConnect
    readonly property bool alertOpen: alert.visible
    signal backClicked()

    StackView.onActivated: {
        page.quickConnect.start()
        username.forceActiveFocus()
    }
    StackView.onDeactivated: page.quickConnect.stop()
    StackView.onRemoved: page.quickConnect.stop()
    Component.onDestruction: page.quickConnect.stop()

    component FieldLabel: Label {
        font.pointSize: Style.captionSize
        opacity: Style.secondaryOpacity
    }

    OnboardingColumn {
        anchors.fill: parent
        iconName: "object-locked"
        title: page.controller.title
        titleObjectName: "credentialsTitle"
        backShown: true
        onBackClicked: page.backClicked()

        ColumnLayout {
            objectName: "quickConnectSection"
            Layout.fillWidth: true
            Layout.maximumWidth: Infinity
            visible: page.quickConnect.enabled
            spacing: Style.gapSmall
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Quick Connect")
                font.weight: Font.DemiBold
            }
            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                implicitHeight: Style.buttonHeight
                implicitWidth: Style.buttonHeight
                visible: page.quickConnect.code.length === 0 && !page.quickConnect.expired
                running: visible
            }
            RowLayout {
                objectName: "quickConnectCode"
                Layout.alignment: Qt.AlignHCenter
                visible: page.quickConnect.code.length > 0 && !page.quickConnect.expired
                spacing: Style.gapLarge
                Repeater {
                    model: [page.quickConnect.codeStart, page.quickConnect.codeRest]
                    Label {
                        required property string modelData
                        visible: modelData.length > 0
                        text: modelData
                        font.pointSize: Style.titleSize
                        font.weight: Font.Medium
                        font.letterSpacing: 8
                        Accessible.name: modelData
                    }
                }
                // Close to the code it copies: the digits' spacing already trails the last one.
                ToolbarButton {
                    objectName: "copyCodeButton"
                    Layout.leftMargin: -Style.gapSmall
                    icon.name: page.quickConnect.copied ? "checkmark" : "edit-copy"
                    text: page.quickConnect.copied ? qsTr("Copied") : qsTr("Copy code")
                    onClicked: page.quickConnect.copyCode()
                }
            }
            Label {
                objectName: "quickConnectHint"
                Layout.fillWidth: true
                visible: page.quickConnect.code.length > 0 && !page.quickConnect.expired
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Enter this code in Quick Connect in a signed-in Jellyfin app.")
                opacity: Style.secondaryOpacity
                wrapMode: Text.Wrap
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignHCenter
                visible: page.quickConnect.expired
                spacing: Style.gapSmall
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: qsTr("This code has expired.")
                    opacity: Style.secondaryOpacity
                }
                SecondaryButton {
                    objectName: "newCodeButton"
                    Layout.alignment: Qt.AlignHCenter
                    text: qsTr("Get a new code")
                    onClicked: page.quickConnect.start()
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: Style.gapSmall
            Layout.bottomMargin: Style.gapSmall
            visible: page.quickConnect.enabled
            spacing: Style.gapLarge
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: Style.faded(Style.text, 0.15)
            }
            //: Divider to show other sign-in other
            Label { text: qsTr("OR"); font.weight: Font.Medium; opacity: Style.secondaryOpacity }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: Style.faded(Style.text, 0.15)
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: Style.unit
            enabled: !page.controller.checking
            Label {
                Layout.bottomMargin: Style.unit
                text: qsTr("Enter your details")
                font.weight: Font.DemiBold
            }
            FieldLabel {
                objectName: "usernameLabel"
                text: qsTr("Username")
            }
            // Return in either field runs nothing: only "Continue" signs in.
            StyleTextField {
                id: username
                objectName: "usernameField"
                Layout.fillWidth: true
                placeholderText: qsTr("Username")
                Accessible.name: qsTr("Username")
                text: page.controller.username
                onTextEdited: page.controller.username = text
            }
            FieldLabel {
                objectName: "passwordLabel"
                Layout.topMargin: Style.unit
                text: qsTr("Password")
            }
            StyleTextField {
                id: password
                objectName: "passwordField"
                Layout.fillWidth: true
                echoMode: TextInput.Password
                placeholderText: qsTr("Password")
                Accessible.name: qsTr("Password")
                text: page.controller.password
                onTextEdited: page.controller.password = text
            }
        }

        // As wide as the fields over it: the form is one column.
        LoginButton {
            objectName: "signInButton"
            Layout.fillWidth: true
            Layout.topMargin: Style.gap
            text: qsTr("Continue")
            busy: page.controller.checking
            enabled: page.controller.canSignIn
            onClicked: page.controller.signIn()
        }
    }

    ErrorAlert {
        id: alert
        objectName: "authenticationAlert"
        title: qsTr("Authentication error")
        message: page.controller.errorText
        onDismissed: page.controller.clearError()
    }
    Connections {
        target: page.controller
        function onChanged() {
            if (page.controller.errorText.length > 0 && !alert.visible)
                alert.open()
        }
    }
}
