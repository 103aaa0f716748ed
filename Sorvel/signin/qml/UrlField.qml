pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Style
import Sorvel.SignIn

// The server address: a protocol menu and the host, side by side in one capsule.
Rectangle {
    id: root
    required property ServerCheckController controller
    readonly property alias hostField: host

    implicitHeight: 44
    radius: 15
    color: Style.faded(palette.text, 0.06)
    border.width: host.activeFocus ? 1 : 0
    border.color: Style.accent

    // The capsule is the field: the ring goes round it while the host has the keyboard.
    FocusRing { shown: host.activeFocus; radius: root.radius + Style.focusRingWidth }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 12
        spacing: 8

        ComboBox {
            id: protocol
            objectName: "protocolMenu"
            flat: true
            model: ["https://", "http://"]
            currentIndex: root.controller.protocol === "http" ? 1 : 0
            Accessible.name: qsTr("URL protocol")
            onActivated: index => root.controller.protocol = index === 1 ? "http" : "https"
        }
        TextField {
            id: host
            objectName: "hostField"
            Layout.fillWidth: true
            text: root.controller.host
            placeholderText: qsTr("jellyfin.example.org")
            Accessible.name: qsTr("Server address")
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
            background: null
            onTextEdited: root.controller.host = text
        }
    }
}
