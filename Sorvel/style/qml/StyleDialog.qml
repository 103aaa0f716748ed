pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A dialog or sheet: 480 to 560 wide, 24 margins, the title in the headline style, the buttons
// right-aligned with the default one primary (`acceptText`; none when empty) and a cancel one
// (`rejectText`; none when empty). Return accepts (unless `returnAccepts` is false while a text field
// has the focus: then only the buttons act), Escape rejects. A dialog whose default action runs on and
// may fail sets `acceptCloses` false: the default button then only emits `acceptRequested()`.
Dialog {
    id: dialog

    property string acceptText: qsTr("OK")
    property string rejectText: qsTr("Cancel")
    property bool acceptEnabled: true
    /// The default button does something that cannot be undone: its text is drawn in the error colour.
    property bool destructive: false
    property bool returnAccepts: true
    /// Escape and the cancel button act (false while an action runs that cannot be left).
    property bool rejectEnabled: true
    property bool acceptCloses: true
    /// A button of its own at the row's left end, opposite the others (none when empty).
    property string auxiliaryText: ""
    signal auxiliaryClicked()
    signal acceptRequested()
    function requestAccept() {
        if (dialog.acceptCloses)
            dialog.accept()
        else
            dialog.acceptRequested()
    }
    readonly property alias acceptButton: acceptButton
    readonly property alias rejectButton: rejectButton

    function focusInTextField() {
        const item = dialog.contentItem ? dialog.contentItem.Window.activeFocusItem : null
        return (item as TextInput) !== null || (item as TextEdit) !== null
    }

    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: Overlay.overlay
    /// The width asked for, 480 to 560. Not the content's: wrapping text takes its width from the dialog.
    property int preferredWidth: Style.dialogMinWidth
    width: Math.max(Style.dialogMinWidth, Math.min(Style.dialogMaxWidth, preferredWidth))
    padding: Style.dialogMargin
    topPadding: Style.gapLarge

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: dialog.opened && dialog.acceptEnabled && dialog.acceptText.length > 0
                 && (dialog.returnAccepts || !dialog.focusInTextField())
        onActivated: dialog.requestAccept()
    }
    Shortcut {
        sequence: "Escape"
        enabled: dialog.opened && dialog.rejectEnabled
        onActivated: dialog.reject()
    }

    // Text, not Label: a Label reads as static text once a screen reader listens.
    header: Text {
        objectName: "dialogTitle"
        text: dialog.title
        visible: text.length > 0
        color: Style.windowText
        font: Style.headlineFont
        wrapMode: Text.Wrap
        leftPadding: Style.dialogMargin
        rightPadding: Style.dialogMargin
        topPadding: Style.dialogMargin
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    footer: Item {
        implicitHeight: buttons.implicitHeight + Style.dialogMargin + Style.gapLarge
        visible: dialog.acceptText.length > 0 || dialog.rejectText.length > 0 || dialog.auxiliaryText.length > 0
        SecondaryButton {
            objectName: "auxiliaryButton"
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.leftMargin: Style.dialogMargin
            anchors.bottomMargin: Style.dialogMargin
            text: dialog.auxiliaryText
            visible: text.length > 0
            onClicked: dialog.auxiliaryClicked()
        }
        RowLayout {
            id: buttons
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: Style.dialogMargin
            anchors.bottomMargin: Style.dialogMargin
            spacing: Style.gapSmall
            SecondaryButton {
                id: rejectButton
                objectName: "rejectButton"
                text: dialog.rejectText
                visible: text.length > 0
                enabled: dialog.rejectEnabled
                onClicked: dialog.reject()
            }
            PrimaryButton {
                id: acceptButton
                objectName: "acceptButton"
                text: dialog.acceptText
                visible: text.length > 0
                enabled: dialog.acceptEnabled
                ink: dialog.destructive ? Style.negative : palette.highlightedText
                fill: dialog.destructive ? palette.button : palette.highlight
                onClicked: dialog.requestAccept()
            }
        }
    }

    background: Rectangle {
        radius: Style.buttonRadius + 2
        color: dialog.palette.window
        border.width: 1
        border.color: Style.faded(dialog.palette.windowText, 0.15)
    }

    Overlay.modal: Rectangle { color: Style.scrim }
}
