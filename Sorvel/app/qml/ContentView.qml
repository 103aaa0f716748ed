pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.Shell
import Sorvel.Library
import Sorvel.NowPlaying
import Sorvel.Style

// The signed-in window: the first-sync screen until the first full sync of the account has completed,
// then the main view.
Item {
    id: root
    objectName: "contentView"
    required property WindowState windowState
    required property PageModels pageModels
    required property ShellContext shellContext
    required property RouteManager routeManager
    required property IconTable icons
    required property SidebarModel sidebarModel
    required property NowPlayingController nowPlaying
    required property UpNextModel upNext
    property bool sidebarShown: true
    /// Where the window's panes were (a WindowPlacement); none: the default layout.
    property WindowPlacement placement: null

    signal lyricsRequested()
    /// The least width of the screen shown: the first-sync screen's or the main view's.
    readonly property int minimumLayoutWidth: shownScreen ? shownScreen.minimumLayoutWidth : 0
    // The first-sync screen or the main view, whichever is made.
    readonly property var shownScreen: gateLoader.item

    readonly property FirstSyncController gate: root.windowState.firstSyncGate(root)

    ComponentHost {
        id: gateLoader
        objectName: "gateLoader"
        anchors.fill: parent
        component: root.gate.completed ? mainView : firstSyncScreen
    }

    Component {
        id: firstSyncScreen
        FirstSyncScreen {
            controller: root.gate
        }
    }

    Component {
        id: mainView
        MainView {
            windowState: root.windowState
            pageModels: root.pageModels
            shellContext: root.shellContext
            routeManager: root.routeManager
            icons: root.icons
            sidebarModel: root.sidebarModel
            nowPlaying: root.nowPlaying
            upNext: root.upNext
            sidebarShown: root.sidebarShown
            placement: root.placement
            onLyricsRequested: root.lyricsRequested()
        }
    }
}
