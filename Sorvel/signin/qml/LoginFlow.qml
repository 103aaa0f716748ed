pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.SignIn

// The sign-in flow: welcome, server and credentials pages on one stack, each pushed with its values.
// Back is the button over each page's column, Escape or Alt+Left.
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
            onBackClicked: root.goBack()
            onServerFound: (url, quickConnectEnabled) => stack.push(credentialsPage, {
                controller: root.flow.makeCredentials(url, quickConnectEnabled)
            })
        }
    }
    Component {
        id: credentialsPage
        CredentialsPage {
            onBackClicked: root.goBack()
        }
    }

    StackView {
        id: stack
        objectName: "loginStack"
        anchors.fill: parent
        initialItem: welcomePage
    }

    Shortcut {
        sequences: ["Escape", "Alt+Left"]
        // While an alert is open its own Escape closes it.
        enabled: stack.depth > 1 && !root.shownPage.alertOpen
        onActivated: root.goBack()
    }
}
