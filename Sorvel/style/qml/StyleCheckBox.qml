pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// A check box, for one of a list of choices (a setting drawn as a toggle is a StyleSwitch): a 16 px box
// with rounded corners, in the accent with a check mark while checked, its edge strong enough to read
// on the window while not. The label is plain text (names of libraries and playlists are never markup)
// and elides at the end. Space toggles it; it is read out as a check box with its state.
CheckBox {
    id: control

    focusPolicy: Qt.StrongFocus
    spacing: Style.gapSmall
    opacity: enabled ? 1 : Style.disabledOpacity
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: checked

    indicator: Rectangle {
        objectName: "checkBoxBox"
        readonly property bool marked: control.checkState !== Qt.Unchecked
        implicitWidth: Style.checkBoxSize
        implicitHeight: Style.checkBoxSize
        x: control.mirrored ? control.width - width - control.rightPadding : control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: Style.checkBoxRadius
        color: marked ? control.palette.highlight : control.palette.base
        // Unchecked: an edge that reads on the window and the base colours (3:1, as a control needs).
        border.width: marked ? 0 : 1
        border.color: Style.faded(control.palette.windowText, Style.dark ? 0.5 : 0.55)

        CheckMark {
            id: mark
            objectName: "checkBoxMark"
            anchors.fill: parent
            ink: control.palette.highlightedText
            visible: control.checkState === Qt.Checked
        }
        // A partly checked box (a group of some chosen): a bar in place of the mark.
        Rectangle {
            visible: control.checkState === Qt.PartiallyChecked
            anchors.centerIn: parent
            width: parent.width / 2
            height: 2
            radius: 1
            color: control.palette.highlightedText
        }

        // The ring is made the first time it is to show.
        property Item focusRing: null
        readonly property bool ringShown: control.visualFocus
        onRingShownChanged: if (ringShown && !focusRing)
            focusRing = Style.makeFocusRing(control.indicator, () => control.visualFocus, () => Style.checkBoxRadius + Style.focusRingWidth)
    }

    contentItem: Text {
        objectName: "checkBoxLabel"
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        verticalAlignment: Text.AlignVCenter
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.palette.windowText
        elide: Text.ElideRight
    }
}
