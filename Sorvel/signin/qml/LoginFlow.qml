pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.SignIn

// The sign-in flow: welcome, server and credentials pages on one stack, each pushed with its values.
// Back is the toolbar button, Escape or Alt+Left.
Item {
    id: root
    required property SignInFlow flow
    readonly property alias stack: stack
    implicitWidth: 800
    implicitHeight: 600

    Component.onCompleted: root.flow.reset()

    // The page on show, of whichever type; each says whether its alert is open.
    readonly property var shownPage: stack.currentItem

    function goBack() {
        if (stack.depth > 1 && !root.shownPage.alertOpen)
            stack.pop()
    }

    Component {
        id: welcomePage
        WelcomePage {
            flow: root.flow
            onContinueClicked: stack.push(serverPage, {controller: root.flow.makeServerCheck()})
        }
    }
    Component {
        id: serverPage
        ServerPage {
            onServerFound: (url, quickConnectEnabled) => stack.push(credentialsPage, {
                controller: root.flow.makeCredentials(url, quickConnectEnabled)
            })
        }
    }
    Component {
        id: credentialsPage
        CredentialsPage {}
    }

    StackView {
        id: stack
        objectName: "loginStack"
        anchors.fill: parent
        initialItem: welcomePage
    }

    /// The width of the server and credentials pages' form column, centred in the window.
    readonly property int formWidth: Math.min(480, root.width - 40)

    ToolButton {
        objectName: "backButton"
        // Its icon lines up with the form column's left edge, over the page's top margin.
        x: Math.round((root.width - root.formWidth) / 2) - leftPadding
        y: 12
        visible: stack.depth > 1
        icon.name: "go-previous"
        icon.color: palette.buttonText
        text: qsTr("Back")
        display: AbstractButton.TextBesideIcon
        Accessible.name: qsTr("Back")
        onClicked: root.goBack()
    }

    Shortcut {
        sequences: ["Escape", "Alt+Left"]
        enabled: stack.depth > 1
        onActivated: root.goBack()
    }
}
