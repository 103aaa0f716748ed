pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.SignIn
import Sorvel.Shell

// Without a session: the sign-in flow, 800 × 600 and centred. Each time it is shown the stored sync step
// is cleared.
Pane {
    id: host
    objectName: "signInHost"
    required property WindowState windowState
    required property SignInFlow signInFlow
    readonly property int minimumLayoutWidth: flowView.width

    Component.onCompleted: host.windowState.clearSyncType()

    LoginFlow {
        id: flowView
        objectName: "signInFlow"
        width: 800
        height: 600
        anchors.centerIn: parent
        flow: host.signInFlow
    }
}
