pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Style
import Sorvel.SignIn

// The first page: the app icon, a welcome, a link to the Jellyfin project and "Continue"; with a demo
// server at hand also "Try the demo library".
Item {
    id: page
    required property SignInFlow flow
    readonly property bool alertOpen: demoAlert.visible
    signal continueClicked()

    ColumnLayout {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 20
        width: Math.min(600, page.width - 40)
        spacing: 8

        Item { Layout.fillHeight: true }

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            spacing: page.height < 640 ? 48 : 100

            AppIcon {
                Layout.alignment: Qt.AlignHCenter
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 12
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("Welcome to Sorvel")
                    font.pointSize: Style.titleSize
                    font.bold: true
                    wrapMode: Text.Wrap
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("Enjoy your self-hosted music on Jellyfin.")
                    opacity: Style.secondaryOpacity
                    wrapMode: Text.Wrap
                }
            }
        }

        Item { Layout.fillHeight: true }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 24

            Label {
                id: link
                objectName: "whatIsJellyfin"
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("What is Jellyfin?")
                font.underline: true
                Accessible.role: Accessible.Link
                Accessible.name: text
                Accessible.onPressAction: Qt.openUrlExternally(page.flow.jellyfinSite)
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: Qt.openUrlExternally(page.flow.jellyfinSite) }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 12
                LoginButton {
                    objectName: "continueButton"
                    Layout.fillWidth: true
                    text: qsTr("Continue")
                    enabled: !page.flow.demoRunning
                    onClicked: page.continueClicked()
                }
                LoginButton {
                    objectName: "demoButton"
                    Layout.fillWidth: true
                    visible: page.flow.demoAvailable
                    text: qsTr("Try the demo library")
                    outlined: true
                    busy: page.flow.demoRunning
                    enabled: !page.flow.demoRunning
                    onClicked: page.flow.tryDemo()
                }
            }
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
