pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Style

// The trailing slot of a Downloads row: the button that removes the row's downloads, shown while the
// row is hovered or the button has the keyboard. Every row keeps the slot, so the sizes before it line
// up whether or not a row can be removed.
Item {
    id: slot
    /// Whether the row under the pointer is this one.
    required property bool rowHovered
    property IconTable icons
    /// The button's name ("Remove download"); empty: the slot stays empty.
    property string text
    signal clicked()

    implicitWidth: Style.toolButtonSize
    implicitHeight: Style.toolButtonSize
    Layout.preferredWidth: Style.toolButtonSize
    Layout.preferredHeight: Style.toolButtonSize

    ToolbarButton {
        id: button
        objectName: "downloadRemoveButton"
        anchors.fill: parent
        visible: slot.text.length > 0 && (slot.rowHovered || button.hovered || button.activeFocus)
        text: slot.text
        icon.name: slot.icons ? slot.icons.name("xmark.circle") : ""
        onClicked: slot.clicked()
    }
}
