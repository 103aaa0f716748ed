pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Style

// View ▸ "Customize sidebar…": which rows show, and their order within their group. As tall as its rows
// where the window has room; else the list scrolls under a scroll bar that stays. Return and Escape close
// it, as its button does; "Restore defaults" sits at the button row's other end.
StyleDialog {
    id: dialog
    required property SidebarModel sidebarModel
    required property IconTable icons

    objectName: "customizeSidebarDialog"
    title: qsTr("Customize sidebar")
    parent: Overlay.overlay
    // A row as high as a button: sixteen rows still fit a dialog in an 800 px window.
    readonly property real rowHeight: Style.buttonHeight
    readonly property real mostHeight: parent ? parent.height - 2 * Style.margin : 560
    height: Math.min(implicitHeight, mostHeight)
    acceptText: qsTr("Close")
    rejectText: ""
    auxiliaryText: qsTr("Restore defaults")
    onAuxiliaryClicked: dialog.sidebarModel.resetCustomization()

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
            // Every row, so the dialog asks for their height; the window may give it less.
            Layout.preferredHeight: count * dialog.rowHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: dialog.sidebarModel ? dialog.sidebarModel.customizationEntries : []
            // Shown for as long as rows lie out of sight: more follows. Not while the dialog opens, when the
            // list is laid out short for a moment (the bar would stay on screen as it fades).
            ScrollBar.vertical: StyleScrollBar {
                objectName: "customizationScrollBar"
                policy: dialog.opened && entries.contentHeight > entries.height + 1 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            }
            Accessible.role: Accessible.List
            Accessible.name: qsTr("Sidebar sections")

            delegate: RowLayout {
                id: entry
                required property var modelData
                width: ListView.view.width - (entries.ScrollBar.vertical.visible ? entries.ScrollBar.vertical.width : 0)
                height: dialog.rowHeight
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
                // A move that is not possible shows no button; its place stays, so the columns line up.
                Item {
                    Layout.preferredWidth: Style.toolButtonSize
                    Layout.preferredHeight: Style.toolButtonSize
                    ToolbarButton {
                        objectName: "moveUpButton"
                        anchors.fill: parent
                        icon.name: dialog.icons.name("chevron.up")
                        text: qsTr("Move %1 up").arg(entry.modelData.label)
                        visible: entry.modelData.canMoveUp
                        onClicked: dialog.sidebarModel.moveEntry(entry.modelData.customizationId, -1)
                    }
                }
                Item {
                    Layout.preferredWidth: Style.toolButtonSize
                    Layout.preferredHeight: Style.toolButtonSize
                    ToolbarButton {
                        objectName: "moveDownButton"
                        anchors.fill: parent
                        icon.name: dialog.icons.name("chevron.down")
                        text: qsTr("Move %1 down").arg(entry.modelData.label)
                        visible: entry.modelData.canMoveDown
                        onClicked: dialog.sidebarModel.moveEntry(entry.modelData.customizationId, 1)
                    }
                }
            }
        }
    }
}
