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
    property alias kind: form.kind
    property alias appState: form.appState
    readonly property CreateFormController controller: form
    /// The sheet closed itself or was closed by the user: the presenter clears its flag.
    signal dismissed()

    title: form.title
    acceptText: qsTr("Create")
    acceptButton.objectName: "createButton"
    rejectButton.objectName: "cancelButton"
    // The error alert over the sheet takes Return and Escape while it is up.
    acceptEnabled: form.canCreate && !form.working && !form.errorShown
    rejectEnabled: !form.working && !form.errorShown
    returnAccepts: false
    acceptCloses: false
    onAcceptRequested: form.create()
    onRejected: form.cancel()

    onShownChanged: {
        if (shown) {
            form.reset()
            open()
        } else {
            close()
        }
    }
    Component.onCompleted: if (shown) { form.reset(); open() }
    onOpened: nameField.forceActiveFocus()
    onClosed: if (shown) dismissed()

    CreateFormController {
        id: form
        onCloseRequested: sheet.close()
    }

    // While the request runs Create shows a spinner in place of its text.
    Binding {
        target: sheet.acceptButton.contentItem
        property: "opacity"
        value: form.working ? 0 : 1
    }
    BusyIndicator {
        objectName: "createSpinner"
        parent: sheet.acceptButton
        anchors.centerIn: parent
        height: parent ? parent.height - 8 : 0
        width: height
        running: form.working
        visible: form.working
    }

    contentItem: ColumnLayout {
        spacing: Style.gapSmall
        enabled: !form.working

        Label {
            text: qsTr("Name")
        }
        TextField {
            id: nameField
            objectName: "nameField"
            Layout.fillWidth: true
            text: form.name
            onTextEdited: form.name = text
            selectByMouse: true
            Accessible.name: qsTr("Name")
        }
        StyleSwitch {
            objectName: "publicSwitch"
            Layout.topMargin: Style.gapSmall
            visible: form.kind === CreateFormController.Playlist
            text: qsTr("Allow public access")
            checked: form.isPublic
            onToggled: form.isPublic = checked
        }
        SecondaryLabel {
            Layout.fillWidth: true
            visible: form.kind === CreateFormController.Playlist
            text: qsTr("Show this playlist to other users.")
            wrapMode: Text.WordWrap
            font: Style.captionFont
        }
    }

    StyleDialog {
        id: errorAlert
        objectName: "createErrorAlert"
        parent: Overlay.overlay
        title: form.errorTitle
        acceptText: qsTr("Close")
        rejectText: ""
        acceptButton.objectName: "closeErrorButton"
        visible: form.errorShown
        onClosed: form.dismissError()
        Label {
            width: parent.width
            wrapMode: Text.Wrap
            text: form.errorText
            textFormat: Text.PlainText
        }
    }
}
