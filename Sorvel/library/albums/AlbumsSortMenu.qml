pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.Shell

// The Albums screen's order: a button that opens the four orders, the one in force checked. Picking
// another calls chosen(order) with its raw value; the checked one does nothing.
ToolButton {
    id: button
    required property IconTable icons
    /// [{label, order, checked}] in menu order (AlbumsScreenModel.sortEntries).
    property var entries: []

    signal chosen(string order)

    text: qsTr("Sort")
    display: AbstractButton.IconOnly
    icon.name: icons.name("arrow.up.arrow.down")
    icon.color: palette.highlight
    font.weight: Font.Medium
    Accessible.name: qsTr("Sort albums")
    ToolTip.visible: hovered
    ToolTip.delay: 600
    ToolTip.text: qsTr("Sort albums")
    onClicked: menu.open()

    Menu {
        id: menu
        objectName: "albumsSortMenu"
        y: button.height

        Repeater {
            model: button.entries
            delegate: MenuItem {
                required property var modelData
                objectName: "albumsSort:" + modelData.order
                text: modelData.label
                icon.name: modelData.checked ? button.icons.name("checkmark") : ""
                onTriggered: {
                    // Items a Repeater makes do not close their menu by themselves.
                    menu.dismiss()
                    if (!modelData.checked)
                        button.chosen(modelData.order)
                }
            }
        }
    }
}
