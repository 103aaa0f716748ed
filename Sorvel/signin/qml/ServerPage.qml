pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Style
import Sorvel.SignIn

// The server page: protocol and host, then "Continue" checks that a Jellyfin server answers there.
Item {
    id: page
    required property ServerCheckController controller
    readonly property bool alertOpen: alert.visible
    signal serverFound(url url, bool quickConnectEnabled)

    StackView.onActivated: urlField.hostField.forceActiveFocus()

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
            spacing: page.height < 640 ? 40 : 64

            ColumnLayout {
                Layout.fillWidth: true
                spacing: page.height < 640 ? 28 : 48
                IconHeader {
                    Layout.alignment: Qt.AlignHCenter
                    iconName: "network-server-symbolic"
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: qsTr("Select your server")
                        font.pointSize: Style.titleSize
                        font.bold: true
                        wrapMode: Text.Wrap
                    }
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: qsTr("Where can we find your music?")
                        opacity: Style.secondaryOpacity
                        wrapMode: Text.Wrap
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                enabled: !page.controller.checking
                Label {
                    Layout.leftMargin: 12
                    text: qsTr("Server URL")
                    font.pointSize: Style.captionSize
                    opacity: Style.secondaryOpacity
                }
                UrlField {
                    id: urlField
                    Layout.fillWidth: true
                    controller: page.controller
                }
                Label {
                    objectName: "addressProblem"
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    visible: page.controller.addressProblem.length > 0
                    text: page.controller.addressProblem
                    textFormat: Text.PlainText
                    color: ColorScheme.negative
                    font.pointSize: Style.captionSize
                    wrapMode: Text.Wrap
                }
            }
        }

        Item { Layout.fillHeight: true }

        LoginButton {
            objectName: "continueButton"
            Layout.fillWidth: true
            text: qsTr("Continue")
            busy: page.controller.checking
            enabled: page.controller.canContinue
            onClicked: page.controller.check()
        }
    }

    ErrorAlert {
        id: alert
        objectName: "networkAlert"
        title: qsTr("Network error")
        message: page.controller.errorText
        onDismissed: page.controller.clearError()
    }
    Connections {
        target: page.controller
        function onStateChanged() {
            if (page.controller.errorText.length > 0 && !alert.visible)
                alert.open()
        }
        function onServerFound(url, quickConnectEnabled) {
            page.serverFound(url, quickConnectEnabled)
        }
    }
}
