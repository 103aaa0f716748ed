pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.Style

// An alert that is open while `shown` is true: "OK" (Return) and Escape close it; closing it by the
// user reports dismissed(), whose handler clears the value that opened it.
StyleDialog {
    id: dialog
    property bool shown: false
    signal dismissed()

    acceptText: qsTr("OK")
    rejectText: ""

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    onClosed: if (shown) dismissed()
}
