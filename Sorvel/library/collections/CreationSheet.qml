pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Library
import Sorvel.Style

// The new collection and new playlist sheets: a name (sent as typed), for a playlist the public switch,
// then Create or Cancel. The name field's Return runs nothing: only the buttons act. While the request
// runs the form is disabled and Create shows a spinner; a failure keeps the sheet open and shows the error.
StyleDialog {
    id: sheet
    property bool shown: false
    /// The form (PageModels.createForm), of a collection or a playlist.
    required property CreateFormController controller
    /// The sheet closed itself or was closed by the user: the presenter clears its flag.
    signal dismissed()

    title: sheet.controller.title
    acceptText: qsTr("Create")
    acceptButton.objectName: "createButton"
    rejectButton.objectName: "cancelButton"
    // The error alert over the sheet takes Return and Escape while it is up.
    acceptEnabled: sheet.controller.canCreate && !sheet.controller.working && !sheet.controller.errorShown
    rejectEnabled: !sheet.controller.working && !sheet.controller.errorShown
    returnAccepts: false
    acceptCloses: false
    onAcceptRequested: sheet.controller.create()
    onRejected: sheet.controller.cancel()

    onShownChanged: {
        if (shown) {
            sheet.controller.reset()
            open()
        } else {
            close()
        }
    }
    Component.onCompleted: if (shown) { sheet.controller.reset(); open() }
    onOpened: nameField.forceActiveFocus()
    onClosed: if (shown) dismissed()

    Connections {
        target: sheet.controller
        function onCloseRequested() { sheet.close() }
    }

    // While the request runs Create shows a spinner in place of its text.
    Binding {
        target: sheet.acceptButton.contentItem
        property: "opacity"
        value: sheet.controller.working ? 0 : 1
    }
    BusyIndicator {
        objectName: "createSpinner"
        parent: sheet.acceptButton
        anchors.centerIn: parent
        height: parent ? parent.height - 8 : 0
        width: height
        running: sheet.controller.working
        visible: sheet.controller.working
    }

    contentItem: ColumnLayout {
        spacing: Style.gapSmall
        enabled: !sheet.controller.working

        Label {
            text: qsTr("Name")
        }
        StyleTextField {
            id: nameField
            objectName: "nameField"
            Layout.fillWidth: true
            text: sheet.controller.name
            onTextEdited: sheet.controller.name = text
            Accessible.name: qsTr("Name")
            Accessible.description: sheet.controller.nameTaken ? sheet.controller.nameTakenText : ""
        }
        // A second item of the same name is allowed: the caption only says so.
        SecondaryLabel {
            objectName: "nameTakenCaption"
            Layout.fillWidth: true
            visible: sheet.controller.nameTaken
            text: sheet.controller.nameTakenText
            wrapMode: Text.WordWrap
            font: Style.captionFont
        }
        // As the settings draw a switch: at the field's left edge, its caption under its label.
        StyleSwitch {
            objectName: "publicSwitch"
            Layout.topMargin: Style.gapSmall
            leftPadding: 0
            visible: sheet.controller.kind === CreateFormController.Playlist
            text: qsTr("Allow public access")
            checked: sheet.controller.isPublic
            onToggled: sheet.controller.isPublic = checked
        }
        SecondaryLabel {
            objectName: "publicCaption"
            Layout.fillWidth: true
            Layout.leftMargin: Style.switchWidth + Style.gap
            visible: sheet.controller.kind === CreateFormController.Playlist
            text: qsTr("Show this playlist to other users.")
            wrapMode: Text.WordWrap
            font: Style.captionFont
        }
    }

    StyleDialog {
        id: errorAlert
        objectName: "createErrorAlert"
        parent: Overlay.overlay
        title: sheet.controller.errorTitle
        acceptText: qsTr("Close")
        rejectText: ""
        acceptButton.objectName: "closeErrorButton"
        visible: sheet.controller.errorShown
        onClosed: sheet.controller.dismissError()
        Label {
            width: parent.width
            wrapMode: Text.Wrap
            text: sheet.controller.errorText
            textFormat: Text.PlainText
        }
    }
}
