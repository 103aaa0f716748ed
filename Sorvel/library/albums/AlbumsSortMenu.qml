pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Style

// The Albums screen's order: a flat button that names the order in force ("Recently added ▾") and
// opens the four orders, the one in force checked. Picking another calls chosen(order) with its raw
// value; the checked one does nothing.
ToolbarButton {
    id: button
    required property IconTable icons
    /// [{label, order, checked}] in menu order (AlbumsScreenModel.sortEntries).
    property var entries: []
    /// The order in force, as the button shows it (AlbumsScreenModel.sortLabel).
    property string label

    signal chosen(string order)

    text: label
    display: AbstractButton.TextOnly
    leftPadding: Style.gapSmall
    rightPadding: Style.gapSmall
    Accessible.name: qsTr("Sort albums")
    Accessible.description: label
    ToolTip.text: qsTr("Sort albums")
    onClicked: menu.open()

    contentItem: RowLayout {
        spacing: Style.unit
        Label {
            objectName: "albumsSortLabel"
            text: button.text
            textFormat: Text.PlainText
            font: button.font
            color: button.palette.buttonText
        }
        // The button opens a menu.
        IconImage {
            name: "arrow-down"
            sourceSize: Qt.size(Style.gap, Style.gap)
            color: button.palette.buttonText
        }
    }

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
