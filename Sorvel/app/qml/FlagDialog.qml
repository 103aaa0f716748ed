import QtQuick
import QtQuick.Controls

// A modal dialog that is open while `shown` is true; closing it by the user reports dismissed(), whose
// handler clears the value that opened it.
Dialog {
    id: dialog
    property bool shown: false
    signal dismissed()

    modal: true
    anchors.centerIn: Overlay.overlay
    width: 480
    padding: 24

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    onClosed: if (shown) dismissed()
}
