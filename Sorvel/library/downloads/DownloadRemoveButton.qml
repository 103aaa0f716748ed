pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Style

// The trailing cell of a Downloads row: what the row's downloads take (`detail`), and in its place,
// while the row is under the pointer or the button has the keyboard, the button that removes them.
// The cell keeps the wider of the two, so nothing moves as the pointer passes.
Item {
    id: cell
    /// Whether the row under the pointer is this one.
    required property bool rowHovered
    property IconTable icons
    /// The button's name ("Remove download"); empty: the row has no button.
    property string text
    property string detail
    readonly property bool removable: text.length > 0
    signal clicked()

    implicitWidth: Math.max(label.implicitWidth, removable ? Style.toolButtonSize : 0)
    implicitHeight: Style.toolButtonSize
    Layout.preferredWidth: implicitWidth
    Layout.preferredHeight: implicitHeight

    Label {
        id: label
        objectName: "downloadRowDetail"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: text.length > 0 && !button.visible
        text: cell.detail
        textFormat: Text.PlainText
        opacity: Style.secondaryOpacity
        font: Style.captionFont
    }
    ToolbarButton {
        id: button
        objectName: "downloadRemoveButton"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: cell.removable && (cell.rowHovered || button.hovered || button.activeFocus)
        text: cell.text
        icon.name: cell.icons ? cell.icons.name("xmark.circle") : ""
        onClicked: cell.clicked()
    }
}
