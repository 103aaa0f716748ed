import QtQuick
import Sorvel.Shell

// The component of the "More…" menu that the playlists and collections screens hand to the section's
// toolbar. Not bound, unlike the other files: the toolbar's Loader makes the component, and Qt 6.4
// makes a bound file's component only as a view's delegate.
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
