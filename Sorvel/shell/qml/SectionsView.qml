pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Sorvel.Session
import Sorvel.Shell
import Sorvel.Style

// The selected section's page: one navigation host per stack, each keeping its pages, its search
// text and its scroll positions while another section is shown.
Item {
    id: root
    required property RouteManager routes
    required property SidebarModel sidebarModel
    required property IconTable icons
    /// The running sync step (a SyncStatusLabelModel); none: no indicator.
    property SyncStatusLabelModel syncStatus: null
    /// The table from a destination to its page, handed to every section.
    required property Component pageComponent
    /// The search suggestions of every section's field (none: placeholders).
    property Component suggestionsComponent: null
    /// Whether the up-next pane shows (the queue button is checked while it does).
    property bool showUpNextInspector: false

    /// The lyrics button: the window opens (or raises) the lyrics window.
    signal lyricsRequested()
    /// The queue button: the window shows or hides the up-next pane.
    signal queueToggled()

    /// The section on screen's navigation host (its toolbar and page are regions of the window).
    function currentHost(): NavigationHost {
        const slot = hosts.itemAt(layout.currentIndex) as ComponentHost
        return slot ? slot.item as NavigationHost : null
    }

    /// Puts `text` in the search field of the section on screen.
    function searchFor(text) {
        const host = root.currentHost()
        if (host)
            host.searchFor(text)
    }

    StackLayout {
        id: layout
        anchors.fill: parent
        currentIndex: root.routes.selectedStackIndex

        Repeater {
            id: hosts
            model: RouteManager.StackCount
            // A section's host is made when the section is first shown, and kept from then on.
            ComponentHost {
                id: slot
                required property int index
                readonly property bool current: layout.currentIndex === index
                property bool shownOnce: current
                onCurrentChanged: if (current) shownOnce = true
                active: shownOnce
                component: NavigationHost {
                    objectName: "navigationHost" + slot.index
                    stack: root.routes.stack(slot.index)
                    icons: root.icons
                    routes: root.routes
                    pageComponent: root.pageComponent
                    suggestionsComponent: root.suggestionsComponent
                    section: { root.routes.selectedStackIndex; return root.routes.sectionOf(slot.index) }
                    rootView: root.routes.rootView(section)
                    rootTitle: { root.sidebarModel.revision; return root.sidebarModel.toolbarTitle(section) }
                    current: slot.current
                    regular: root.sidebarModel.regular
                    syncStatus: root.syncStatus
                    showUpNextInspector: root.showUpNextInspector
                    onQueueToggled: root.queueToggled()
                    onLyricsRequested: root.lyricsRequested()
                }
            }
        }
    }
}
