pragma ComponentBehavior: Bound
import QtQuick
import Sorvel.Shell
import Sorvel.App

// The app's global shortcuts in a window other than the main one, whose menus hold them there: play or
// pause, next and previous track, the settings, quit. Space stays with a focused text field (it takes
// the key) and with a focused button or toggle (Space presses it).
Item {
    id: shortcuts
    required property ControlsMenuModel controlsMenu
    required property AppRoot app

    signal settingsRequested()

    // Any kind of item; what it is is told by the properties it has.
    readonly property var focused: Window.activeFocusItem
    readonly property bool spaceTaken: focused !== null && (focused.checkable !== undefined || focused.cursorPosition !== undefined)

    Shortcut {
        sequence: "Space"
        enabled: shortcuts.controlsMenu.playPauseEnabled && !shortcuts.spaceTaken
        onActivated: shortcuts.controlsMenu.playPause()
    }
    Shortcut {
        sequence: "Ctrl+Right"
        enabled: shortcuts.controlsMenu.nextEnabled
        onActivated: shortcuts.controlsMenu.nextTrack()
    }
    Shortcut {
        sequence: "Ctrl+Left"
        enabled: shortcuts.controlsMenu.previousEnabled
        onActivated: shortcuts.controlsMenu.previousTrack()
    }
    Shortcut {
        sequence: "Ctrl+,"
        onActivated: shortcuts.settingsRequested()
    }
    Shortcut {
        sequence: "Ctrl+Q"
        onActivated: shortcuts.app.quit()
    }
}
