import QtQuick
import QtQuick.Controls
import Sorvel.Shell

// The "More…" menu of the playlists and collections screens: one entry that shows or hides the empty
// items, named after what pressing it does.
ToolButton {
    id: button
    required property IconTable icons
    /// "Hide empty …" or "Show empty …".
    property string toggleText
    signal toggled()

    icon.name: icons.name("ellipsis")
    display: AbstractButton.IconOnly
    text: qsTr("More…")
    Accessible.name: text
    ToolTip.visible: hovered
    ToolTip.delay: 600
    ToolTip.text: text
    onClicked: menu.open()

    Menu {
        id: menu
        objectName: "moreMenu"
        y: button.height
        MenuItem {
            objectName: "toggleEmptyItems"
            text: button.toggleText
            onTriggered: button.toggled()
        }
    }
}
