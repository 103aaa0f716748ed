pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Style

// Shown while the stored credentials are read.
Pane {
    objectName: "signingInPage"

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: true
            Accessible.name: qsTr("Signing in")
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Signing in…")
            opacity: Style.secondaryOpacity
        }
    }
}
