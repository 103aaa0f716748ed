pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.Shell
import Sorvel.Style

// The Albums screen's order: a toolbar button, the sort symbol in the accent, that opens the four
// orders, the one in force checked. Picking another calls chosen(order) with its raw value; the checked
// one does nothing.
ToolbarButton {
    id: button
    required property IconTable icons
    /// [{label, order, checked}] in menu order (AlbumsScreenModel.sortEntries).
    property var entries: []
    /// The order in force, as the menu names it (AlbumsScreenModel.sortLabel): read out with the button.
    property string label

    signal chosen(string order)

    text: qsTr("Sort albums")
    icon.name: icons.name("arrow.up.arrow.down")
    icon.color: Style.accent
    font.weight: Font.Medium
    Accessible.description: label
    onClicked: menu.open()

    StyleMenu {
        id: menu
        objectName: "albumsSortMenu"
        y: button.height

        Repeater {
            model: button.entries
            delegate: StyleMenuItem {
                required property var modelData
                objectName: "albumsSort:" + modelData.order
                text: modelData.label
                checkable: true
                checked: modelData.checked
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
