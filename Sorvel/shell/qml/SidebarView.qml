pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Sorvel.Shell
import Sorvel.Style

// The sidebar: the sections of the library, the Collections and Playlists groups, drops onto their
// rows and the "Customize sidebar…" dialog.
Control {
    id: root
    required property SidebarModel sidebarModel
    required property IconTable icons
    /// The compact window's sidebar: a rail of the rows' icons, each named by its tooltip.
    readonly property bool rail: !root.sidebarModel.regular

    /// View ▸ "Customize sidebar…".
    function customize() { root.customizeDialog().open() }

    // The dialog is made at its first use: a sidebar that is only looked at costs none.
    property CustomizeSidebarDialog dialog: null
    function customizeDialog() {
        if (!root.dialog)
            root.dialog = dialogComponent.createObject(root)
        return root.dialog
    }

    implicitWidth: 220
    padding: 0
    // The list takes the focus by Tab: a Control that did would read as an unnamed client once a
    // screen reader listens (it sets its own role then).
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.Pane
    Accessible.name: qsTr("Sidebar")

    // The window's width decides between the regular and the compact set of rows.
    Binding {
        target: root.sidebarModel
        property: "windowWidth"
        value: root.Window.width
    }

    Component.onCompleted: root.sidebarModel.appeared()
    // The keyboard arriving at the sidebar (Tab, F6) goes on to its rows.
    onActiveFocusChanged: if (activeFocus && !list.activeFocus) list.forceActiveFocus(Qt.TabFocusReason)

    Connections {
        target: root.sidebarModel
        function onCustomizationRequested() { root.customize() }
    }

    background: Rectangle {
        color: root.palette.window
        Rectangle {
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: root.palette.mid
            opacity: 0.5
        }
    }

    contentItem: ListView {
        id: list
        objectName: "sidebarList"
        model: root.sidebarModel
        currentIndex: root.sidebarModel.selectedRow
        clip: true
        focus: true
        activeFocusOnTab: true
        topMargin: 8
        bottomMargin: 8
        boundsBehavior: Flickable.StopAtBounds
        highlightMoveDuration: 0
        keyNavigationEnabled: false
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Sidebar")
        ScrollBar.vertical: StyleScrollBar {}

        Keys.onUpPressed: root.sidebarModel.step(-1)
        Keys.onDownPressed: root.sidebarModel.step(1)
        Keys.onPressed: (event) => {
            const menuKey = event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))
            if (menuKey && list.currentItem) {
                list.currentItem.openMenu()
                event.accepted = true
            }
        }

        // One row menu for all rows, made at its first use; it acts on the row it was opened for.
        property SidebarRowMenu rowMenu: null
        function openRowMenu(row, x, y) {
            if (!list.rowMenu)
                list.rowMenu = rowMenuComponent.createObject(list)
            list.rowMenu.row = row
            list.rowMenu.popup(row, x, y)
        }

        delegate: SidebarRow {
            id: sidebarRow
            sidebarModel: root.sidebarModel
            icons: root.icons
            rail: root.rail
            width: ListView.view.width
            onMenuRequested: (x, y) => list.openRowMenu(sidebarRow, x, y)
        }
    }

    Component {
        id: rowMenuComponent
        SidebarRowMenu {
            sidebarModel: root.sidebarModel
            icons: root.icons
        }
    }

    Component {
        id: dialogComponent
        CustomizeSidebarDialog {
            sidebarModel: root.sidebarModel
            icons: root.icons
        }
    }
}
