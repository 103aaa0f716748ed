pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl

// A text field: 32 high, radius 6, the base colour inside a quiet edge, placeholder in secondary text,
// and while it has the keyboard an accent edge with the focus ring around it. `iconName` puts a 16 px
// symbol before the text (the search fields' `edit-find`); `fill`, `edge` and `radius` let a form keep
// its own shape (the sign-in fields). A `clearable` field (the search fields) shows a clear button
// while it holds text; with `escapeClears` Escape empties it first and goes on to its owner when empty.
// Both empty it as typing would (textEdited), and the keyboard stays in it.
TextField {
    id: control

    property string iconName
    property bool clearable: false
    property bool escapeClears: false
    property color fill: Style.base
    property real radius: Style.buttonRadius
    property color edge: Style.fieldEdge

    implicitHeight: Style.buttonHeight
    leftPadding: Style.gapSmall + (iconName.length > 0 ? Style.iconSize + Style.gapSmall - 2 : 2)
    // The clear button's room is kept while it is hidden, so the text does not move when it shows.
    rightPadding: clearable ? Style.clearButtonSize + Style.unit : Style.gapSmall + 2
    topPadding: 0
    bottomPadding: 0
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true
    color: Style.text
    placeholderTextColor: Style.faded(Style.text, Style.secondaryOpacity)
    selectionColor: Style.accent
    selectedTextColor: Style.onAccent
    opacity: enabled ? 1 : Style.disabledOpacity

    /// Empties the field as typing would; false when it held nothing.
    function clearText() {
        if (length === 0)
            return false
        remove(0, length)
        return true
    }

    // Not onEscapePressed: an owner's own Escape handler goes first, and a field without one passes an
    // Escape it does not use on (a dialog's cancel).
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape && control.escapeClears && !control.readOnly && control.clearText())
            event.accepted = true
    }

    AbstractButton {
        id: clearButton
        objectName: "clearButton"
        visible: control.clearable && control.length > 0 && control.enabled && !control.readOnly
        x: control.width - width - Style.unit
        anchors.verticalCenter: parent.verticalCenter
        width: Style.clearButtonSize
        height: Style.clearButtonSize
        padding: (Style.clearButtonSize - Style.iconSize) / 2
        focusPolicy: Qt.NoFocus
        text: qsTr("Clear")
        Accessible.name: text
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: text
        onClicked: control.clearText()
        contentItem: IconImage {
            name: "edit-clear"
            sourceSize: Qt.size(Style.iconSize, Style.iconSize)
            color: Style.faded(Style.text, clearButton.hovered ? 1 : Style.secondaryOpacity)
        }
        background: Rectangle {
            radius: width / 2
            color: clearButton.down ? Style.pressFill : clearButton.hovered ? Style.hoverFill : Style.none
        }
    }

    background: Rectangle {
        objectName: "fieldBackground"
        implicitWidth: Style.searchMinWidth
        implicitHeight: Style.buttonHeight
        radius: control.radius
        color: control.fill
        border.width: control.activeFocus || control.edge.a > 0 ? 1 : 0
        border.color: control.activeFocus ? Style.accent : control.edge

        IconImage {
            visible: control.iconName.length > 0
            x: Style.gapSmall
            anchors.verticalCenter: parent.verticalCenter
            name: control.iconName
            sourceSize: Qt.size(Style.iconSize, Style.iconSize)
            color: Style.faded(Style.text, Style.secondaryOpacity)
        }

        // Any focus, not only the keyboard's: a caret in a field shows where the typing goes.
        // The ring is made the first time it is to show.
        property Item focusRing: null
        readonly property bool ringShown: control.activeFocus
        onRingShownChanged: if (ringShown && !focusRing)
            focusRing = Style.makeFocusRing(control.background, () => control.activeFocus, () => control.radius + Style.focusRingWidth)
    }
}
