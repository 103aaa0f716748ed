import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl

// A text field: 32 high, radius 6, the base colour inside a quiet edge, placeholder in secondary text,
// and while it has the keyboard an accent edge with the focus ring around it. `iconName` puts a 16 px
// symbol before the text (the search fields' `edit-find`); `fill`, `edge` and `radius` let a form keep
// its own shape (the sign-in fields).
TextField {
    id: control

    property string iconName
    property color fill: Style.base
    property real radius: Style.buttonRadius
    property color edge: Style.fieldEdge

    implicitHeight: Style.buttonHeight
    leftPadding: Style.gapSmall + (iconName.length > 0 ? Style.iconSize + Style.gapSmall - 2 : 2)
    rightPadding: Style.gapSmall + 2
    topPadding: 0
    bottomPadding: 0
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true
    color: Style.text
    placeholderTextColor: Style.faded(Style.text, Style.secondaryOpacity)
    selectionColor: Style.accent
    selectedTextColor: Style.onAccent
    opacity: enabled ? 1 : Style.disabledOpacity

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
        FocusRing { shown: control.activeFocus; radius: control.radius + Style.focusRingWidth }
    }
}
