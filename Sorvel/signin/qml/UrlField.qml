pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Style
import Sorvel.SignIn

// The server address: one text field of the style's look, the protocol menu inside it at its start,
// parted from the host by a rule.
Item {
    id: root
    required property ServerCheckController controller
    readonly property alias hostField: host

    implicitHeight: Style.buttonHeight

    StyleTextField {
        id: host
        objectName: "hostField"
        anchors.fill: parent
        leftPadding: protocol.width + rule.width + Style.gapSmall
        text: root.controller.host
        placeholderText: qsTr("jellyfin.example.org")
        Accessible.name: qsTr("Server address")
        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
        onTextEdited: root.controller.host = text

        ComboBox {
            id: protocol
            objectName: "protocolMenu"
            x: 1
            anchors.verticalCenter: parent.verticalCenter
            height: parent.height - 2
            flat: true
            // As wide as its longer entry and the arrow, not the style's 120.
            implicitContentWidthPolicy: ComboBox.WidestText
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            // Its text starts where the other fields' texts do.
            leftPadding: Style.gap
            model: ["https://", "http://"]
            currentIndex: root.controller.protocol === "http" ? 1 : 0
            Accessible.name: qsTr("URL protocol")
            onActivated: index => root.controller.protocol = index === 1 ? "http" : "https"
        }
        Rectangle {
            id: rule
            objectName: "protocolRule"
            x: protocol.x + protocol.width
            anchors.verticalCenter: parent.verticalCenter
            width: 1
            height: parent.height - 2 * Style.gapSmall
            color: Style.fieldEdge
        }
    }
}
