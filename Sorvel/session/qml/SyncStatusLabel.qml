pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Session

// The running sync step: its name and a spinner, or a ring while the step has a count.
// Vertical: the indicator above the text, centred; horizontal: the text leading, the indicator trailing.
GridLayout {
    id: root
    required property SyncStatusLabelModel model
    property bool vertical: false

    rowSpacing: 12

    Item {
        id: indicator
        Layout.row: root.vertical ? 0 : 0
        Layout.column: root.vertical ? 0 : 2
        Layout.alignment: root.vertical ? Qt.AlignHCenter : Qt.AlignVCenter
        implicitWidth: root.model.determinate ? ring.implicitWidth : spinner.implicitWidth
        implicitHeight: root.model.determinate ? 24 : spinner.implicitHeight
        BusyIndicator {
            id: spinner
            anchors.centerIn: parent
            visible: !root.model.determinate
            running: visible
        }
        ProgressRing {
            id: ring
            anchors.centerIn: parent
            width: 24
            height: 24
            visible: root.model.determinate
            progress: root.model.progress
            lineWidth: 4
        }
    }

    Label {
        objectName: "syncStatusText"
        Layout.row: root.vertical ? 1 : 0
        Layout.column: 0
        Layout.alignment: root.vertical ? Qt.AlignHCenter : Qt.AlignVCenter
        text: root.model.text
        textFormat: Text.PlainText
    }

    Item {
        Layout.row: 0
        Layout.column: 1
        Layout.fillWidth: true
        visible: !root.vertical
    }
}
