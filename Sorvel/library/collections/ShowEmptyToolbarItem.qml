pragma ComponentBehavior: Bound
import QtQuick
import Sorvel.Shell

// The component of the "More…" menu that the playlists and collections screens hand to the section's
// toolbar, which makes it in this file's context (a ComponentHost).
QtObject {
    id: parts
    required property IconTable icons
    required property string toggleText
    /// The button's object name.
    required property string buttonName
    signal toggled()

    readonly property Component button: Component {
        ShowEmptyMenuButton {
            objectName: parts.buttonName
            icons: parts.icons
            toggleText: parts.toggleText
            onToggled: parts.toggled()
        }
    }
}
