pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.Style

// An alert of the sign-in pages: a fixed title, the failure's sentence (or "N/A") and "OK", the style's
// dialog with "OK" as its default button; Return and Escape both dismiss it.
StyleDialog {
    id: root
    property string message
    signal dismissed()

    acceptText: qsTr("OK")
    rejectText: ""

    Label {
        width: root.availableWidth
        text: root.message.length > 0 ? root.message : "N/A"
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }
    onClosed: dismissed()
}
