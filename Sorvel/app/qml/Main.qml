import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window
    title: "Sorvel"
    width: 1100
    height: 720
    visible: true

    Label {
        anchors.centerIn: parent
        text: qsTr("Sorvel")
        font.pixelSize: 28
        opacity: 0.6
    }
}
