import QtQuick
import QtQuick.Controls
import Sorvel.SignIn

// Without a session: the sign-in flow, 800 × 600 and centred. Each time it is shown the stored sync step
// is cleared.
Pane {
    id: host
    objectName: "signInHost"
    required property QtObject appState
    required property QtObject signInFlow
    readonly property int minimumLayoutWidth: flowView.width

    Component.onCompleted: appState.clearSyncType()

    LoginFlow {
        id: flowView
        objectName: "signInFlow"
        width: 800
        height: 600
        anchors.centerIn: parent
        flow: host.signInFlow
    }
}
