pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts

// A page's busy, empty and error states around its content: `status` is PageScaffold.Ready (the
// content), Busy (a spinner), Empty (`emptyIcon`, `emptyTitle`, `emptyText`) or Failed (`errorText`,
// and `actionText`'s button, which emits `action()`).
Item {
    id: scaffold

    enum Status { Ready, Busy, Empty, Failed }
    property int status: PageScaffold.Ready
    property string emptyIcon: "media-album-cover"
    property string emptyTitle
    property string emptyText
    property string errorText
    property string actionText
    default property alias content: body.data

    signal action()

    Item {
        id: body
        anchors.fill: parent
        visible: scaffold.status === PageScaffold.Ready
    }

    BusyIndicator {
        objectName: "scaffoldBusy"
        anchors.centerIn: parent
        running: scaffold.status === PageScaffold.Busy
        visible: running
        Accessible.name: qsTr("Loading")
    }

    ColumnLayout {
        objectName: "scaffoldMessage"
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Style.margin, 420)
        spacing: Style.gapSmall
        visible: scaffold.status === PageScaffold.Empty || scaffold.status === PageScaffold.Failed

        IconImage {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            sourceSize: Qt.size(48, 48)
            name: scaffold.status === PageScaffold.Failed ? "dialog-error" : scaffold.emptyIcon
            color: Style.faded(scaffold.palette.windowText, Style.secondaryOpacity)
        }
        // Text, not Label: a Label reads as static text once a screen reader listens.
        Text {
            objectName: "scaffoldTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Style.windowText
            font: Style.headlineFont
            text: scaffold.status === PageScaffold.Failed ? scaffold.errorText : scaffold.emptyTitle
            visible: text.length > 0
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        SecondaryLabel {
            objectName: "scaffoldText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            elide: Text.ElideNone
            text: scaffold.status === PageScaffold.Empty ? scaffold.emptyText : ""
            visible: text.length > 0
        }
        SecondaryButton {
            objectName: "scaffoldAction"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: Style.gapSmall
            text: scaffold.actionText
            visible: text.length > 0
            onClicked: scaffold.action()
        }
    }
}
