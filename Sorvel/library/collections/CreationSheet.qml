import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Library

// The new collection and new playlist sheets: a name (sent as typed), for a playlist the public switch,
// then Create or Cancel. While the request runs the form is disabled and Create shows a spinner; a
// failure keeps the sheet open and shows the error.
Dialog {
    id: sheet
    property bool shown: false
    property alias kind: form.kind
    property alias appState: form.appState
    readonly property CreateFormController controller: form
    /// The sheet closed itself or was closed by the user: the presenter clears its flag.
    signal dismissed()

    modal: true
    anchors.centerIn: Overlay.overlay
    width: 480
    padding: 24
    title: form.title
    closePolicy: form.working ? Popup.NoAutoClose : Popup.CloseOnEscape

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

    contentItem: ColumnLayout {
        spacing: 12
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
            Accessible.name: qsTr("Name")
        }
        Switch {
            objectName: "publicSwitch"
            visible: form.kind === CreateFormController.Playlist
            text: qsTr("Allow public access")
            checked: form.isPublic
            onToggled: form.isPublic = checked
        }
        Label {
            Layout.fillWidth: true
            visible: form.kind === CreateFormController.Playlist
            text: qsTr("Show this playlist to other users.")
            wrapMode: Text.WordWrap
            opacity: 0.65
            font.pixelSize: Math.round(sheet.font.pixelSize * 0.85)
        }
    }

    footer: DialogButtonBox {
        enabled: !form.working
        Button {
            objectName: "cancelButton"
            text: qsTr("Cancel")
            Accessible.name: text
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            onClicked: form.cancel()
        }
        Button {
            id: createButton
            objectName: "createButton"
            text: qsTr("Create")
            Accessible.name: text
            enabled: form.canCreate
            highlighted: true
            font.weight: Font.Medium
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: form.create()
            // While the request runs the button shows a spinner in place of its text.
            Binding {
                target: createButton.contentItem
                property: "opacity"
                value: form.working ? 0 : 1
            }
            BusyIndicator {
                objectName: "createSpinner"
                anchors.centerIn: parent
                height: parent.height - 6
                width: height
                running: form.working
                visible: form.working
            }
        }
    }

    Dialog {
        id: errorAlert
        objectName: "createErrorAlert"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 420
        padding: 24
        title: form.errorTitle
        visible: form.errorShown
        onClosed: form.dismissError()
        Label {
            width: parent.width
            wrapMode: Text.Wrap
            text: form.errorText
            textFormat: Text.PlainText
        }
        footer: DialogButtonBox {
            Button {
                objectName: "closeErrorButton"
                text: qsTr("Close")
                Accessible.name: text
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
    }
}
