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
    signal backClicked()

    StackView.onActivated: urlField.hostField.forceActiveFocus()

    OnboardingColumn {
        anchors.fill: parent
        iconName: "network-server-symbolic"
        title: qsTr("Select your server")
        subtitle: qsTr("Where can we find your music?")
        backShown: true
        onBackClicked: page.backClicked()

        ColumnLayout {
            Layout.fillWidth: true
            spacing: Style.unit
            enabled: !page.controller.checking
            Label {
                objectName: "serverUrlLabel"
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
                Layout.topMargin: Style.unit
                visible: page.controller.addressProblem.length > 0
                text: page.controller.addressProblem
                textFormat: Text.PlainText
                color: ColorScheme.negative
                font.pointSize: Style.captionSize
                wrapMode: Text.Wrap
            }
        }

        // As wide as the field over it: the form is one column.
        LoginButton {
            objectName: "continueButton"
            Layout.fillWidth: true
            Layout.topMargin: Style.gap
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
