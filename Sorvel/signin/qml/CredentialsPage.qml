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
    readonly property bool compact: height < 640

    StackView.onActivated: {
        page.quickConnect.start()
        username.forceActiveFocus()
    }
    StackView.onDeactivated: page.quickConnect.stop()
    StackView.onRemoved: page.quickConnect.stop()
    Component.onDestruction: page.quickConnect.stop()

    ColumnLayout {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 20
        width: Math.min(480, page.width - 40)
        spacing: 16

        Item { Layout.fillHeight: true }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: page.compact ? 28 : 64

            ColumnLayout {
                Layout.fillWidth: true
                spacing: page.compact ? 20 : 48
                IconHeader {
                    Layout.alignment: Qt.AlignHCenter
                    iconName: "object-locked"
                }
                Label {
                    objectName: "credentialsTitle"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: page.controller.title
                    textFormat: Text.PlainText
                    font.pointSize: Style.titleSize
                    font.bold: true
                    wrapMode: Text.Wrap
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: page.compact ? 20 : 32

                ColumnLayout {
                    objectName: "quickConnectSection"
                    Layout.fillWidth: true
                    Layout.maximumWidth: Infinity
                    visible: page.quickConnect.enabled
                    spacing: page.compact ? 10 : 16
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: qsTr("Quick Connect")
                    }
                    BusyIndicator {
                        Layout.alignment: Qt.AlignHCenter
                        implicitHeight: 36
                        implicitWidth: 36
                        visible: page.quickConnect.code.length === 0 && !page.quickConnect.expired
                        running: visible
                    }
                    RowLayout {
                        objectName: "quickConnectCode"
                        Layout.alignment: Qt.AlignHCenter
                        visible: page.quickConnect.code.length > 0 && !page.quickConnect.expired
                        spacing: 16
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
                    }
                    ColumnLayout {
                        Layout.alignment: Qt.AlignHCenter
                        visible: page.quickConnect.expired
                        spacing: 8
                        Label {
                            Layout.alignment: Qt.AlignHCenter
                            text: qsTr("This code has expired.")
                            opacity: Style.secondaryOpacity
                        }
                        Button {
                            objectName: "newCodeButton"
                            Layout.alignment: Qt.AlignHCenter
                            text: qsTr("Get a new code")
                            onClicked: page.quickConnect.start()
                        }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    visible: page.quickConnect.enabled
                    spacing: 16
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: Style.faded(page.palette.text, 0.15)
                    }
                    //: Divider to show other sign-in other
                    Label { text: qsTr("OR"); font.weight: Font.Medium; opacity: Style.secondaryOpacity }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: Style.faded(page.palette.text, 0.15)
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    enabled: !page.controller.checking
                    Label {
                        Layout.leftMargin: 12
                        text: qsTr("Enter your details")
                        font.pointSize: Style.captionSize
                        opacity: Style.secondaryOpacity
                    }
                    StyleTextField {
                        id: username
                        objectName: "usernameField"
                        Layout.fillWidth: true
                        implicitHeight: 44
                        leftPadding: 14
                        rightPadding: 14
                        placeholderText: qsTr("Username")
                        Accessible.name: qsTr("Username")
                        text: page.controller.username
                        onTextEdited: page.controller.username = text
                        radius: 15
                        fill: Style.faded(Style.text, 0.06)
                        edge: Style.none
                    }
                    StyleTextField {
                        id: password
                        objectName: "passwordField"
                        Layout.fillWidth: true
                        implicitHeight: 44
                        leftPadding: 14
                        rightPadding: 14
                        echoMode: TextInput.Password
                        placeholderText: qsTr("Password")
                        Accessible.name: qsTr("Password")
                        text: page.controller.password
                        onTextEdited: page.controller.password = text
                        radius: 15
                        fill: Style.faded(Style.text, 0.06)
                        edge: Style.none
                    }
                }
            }
        }

        LoginButton {
            objectName: "signInButton"
            Layout.fillWidth: true
            text: qsTr("Continue")
            busy: page.controller.checking
            enabled: page.controller.canSignIn
            onClicked: page.controller.signIn()
        }

        Item { Layout.fillHeight: true }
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
