pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// An alert of the sign-in pages: a fixed title, the failure's sentence (or "N/A") and "OK".
Dialog {
    id: root
    property string message
    signal dismissed()

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(420, parent ? parent.width - 48 : 420)
    standardButtons: Dialog.Ok
    closePolicy: Popup.CloseOnEscape

    Label {
        width: root.availableWidth
        text: root.message.length > 0 ? root.message : "N/A"
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }
    onClosed: dismissed()
}
