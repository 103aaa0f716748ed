pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.SignIn
import Sorvel.Style

// Shown while the stored credentials are read: the sign-in steps' column with the app icon, so that the
// window does not jump when the welcome page or the first-sync screen follows.
Pane {
    objectName: "signingInPage"

    OnboardingColumn {
        anchors.fill: parent
        title: qsTr("Signing in…")

        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: Style.buttonHeight
            implicitHeight: Style.buttonHeight
            running: true
            Accessible.name: qsTr("Signing in")
        }
    }
}
