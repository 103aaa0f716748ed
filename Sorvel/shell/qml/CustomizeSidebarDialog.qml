pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Style

// View ▸ "Customize sidebar…": which rows show, and their order within their group. Return and
// Escape close it, as its button does.
StyleDialog {
    id: dialog
    required property SidebarModel sidebarModel
    required property IconTable icons

    objectName: "customizeSidebarDialog"
    title: qsTr("Customize sidebar")
    parent: Overlay.overlay
    height: Math.min(560, parent ? parent.height - 2 * Style.margin : 560)
    acceptText: qsTr("Close")
    rejectText: ""

    contentItem: ColumnLayout {
        spacing: 12

        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            opacity: Style.secondaryOpacity
            text: qsTr("Choose the sections the sidebar shows. Home always stays first.")
        }

        ListView {
            id: entries
            objectName: "customizationList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: dialog.sidebarModel ? dialog.sidebarModel.customizationEntries : []
            ScrollBar.vertical: StyleScrollBar {}
            Accessible.role: Accessible.List
            Accessible.name: qsTr("Sidebar sections")

            delegate: RowLayout {
                id: entry
                required property var modelData
                width: ListView.view.width
                height: 34
                spacing: 4

                StyleCheckBox {
                    id: shownBox
                    Layout.fillWidth: true
                    Layout.leftMargin: entry.modelData.level * 20
                    text: entry.modelData.label
                    checked: !entry.modelData.hidden
                    enabled: entry.modelData.canHide
                    Accessible.name: entry.modelData.label
                    onToggled: dialog.sidebarModel.setEntryHidden(entry.modelData.customizationId, !checked)
                }
                ToolbarButton {
                    icon.name: dialog.icons.name("chevron.up")
                    text: qsTr("Move %1 up").arg(entry.modelData.label)
                    enabled: entry.modelData.canMoveUp
                    onClicked: dialog.sidebarModel.moveEntry(entry.modelData.customizationId, -1)
                }
                ToolbarButton {
                    icon.name: dialog.icons.name("chevron.down")
                    text: qsTr("Move %1 down").arg(entry.modelData.label)
                    enabled: entry.modelData.canMoveDown
                    onClicked: dialog.sidebarModel.moveEntry(entry.modelData.customizationId, 1)
                }
            }
        }

        SecondaryButton {
            Layout.alignment: Qt.AlignLeft
            text: qsTr("Restore defaults")
            onClicked: dialog.sidebarModel.resetCustomization()
        }
    }
}
