pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Style
import Sorvel.SignIn

// The first page: the app icon, a welcome, "Continue" (with a demo server at hand also "Try the demo
// library"), and under them a link to the Jellyfin project.
Item {
    id: page
    required property SignInFlow flow
    readonly property bool alertOpen: demoAlert.visible
    signal continueClicked()

    OnboardingColumn {
        anchors.fill: parent
        title: qsTr("Welcome to Sorvel")
        subtitle: qsTr("Enjoy your self-hosted music on Jellyfin.")

        LoginButton {
            objectName: "continueButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Style.onboardingButtonWidth
            text: qsTr("Continue")
            enabled: !page.flow.demoRunning
            onClicked: page.continueClicked()
        }
        LoginButton {
            objectName: "demoButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Style.onboardingButtonWidth
            visible: page.flow.demoAvailable
            text: qsTr("Try the demo library")
            outlined: true
            busy: page.flow.demoRunning
            enabled: !page.flow.demoRunning
            onClicked: page.flow.tryDemo()
        }
        Label {
            id: link
            objectName: "whatIsJellyfin"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: Style.gapSmall
            text: qsTr("What is Jellyfin?")
            color: Style.accent
            font.underline: true
            Accessible.role: Accessible.Link
            Accessible.name: text
            Accessible.onPressAction: Qt.openUrlExternally(page.flow.jellyfinSite)
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: Qt.openUrlExternally(page.flow.jellyfinSite) }
        }
    }

    ErrorAlert {
        id: demoAlert
        objectName: "demoAlert"
        title: qsTr("Could not open the demo library")
        message: page.flow.demoError
        onDismissed: page.flow.clearDemoError()
    }
    Connections {
        target: page.flow
        function onDemoChanged() {
            if (page.flow.demoError.length > 0)
                demoAlert.open()
        }
    }
}
