import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Without a session: the sign-in flow, 800 × 600 and centred. Each time it is shown the stored sync step
// is cleared.
Pane {
    id: host
    objectName: "signInHost"
    required property QtObject appState

    Component.onCompleted: appState.clearSyncType()

    Item {
        objectName: "signInFlow"
        width: 800
        height: 600
        anchors.centerIn: parent

        ColumnLayout {
            anchors.centerIn: parent
            spacing: 12
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Welcome to Sorvel")
                font.pixelSize: Qt.application.font.pixelSize * 1.6
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Sign in from the command line: sorvel --sign-in URL --user NAME")
                opacity: 0.65
            }
        }
    }
}
