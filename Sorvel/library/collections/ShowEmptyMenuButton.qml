pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.Shell
import Sorvel.Style

// The "More…" menu of the playlists and collections screens, in the section's toolbar: one entry that
// shows or hides the empty items, named after what pressing it does.
ToolbarButton {
    id: button
    required property IconTable icons
    /// "Hide empty …" or "Show empty …".
    property string toggleText
    signal toggled()

    icon.name: icons.name("ellipsis")
    text: qsTr("More…")
    focusPolicy: Qt.TabFocus
    onClicked: menu.open()

    StyleMenu {
        id: menu
        objectName: "moreMenu"
        y: button.height
        StyleMenuItem {
            objectName: "toggleEmptyItems"
            text: button.toggleText
            onTriggered: button.toggled()
        }
    }
}
