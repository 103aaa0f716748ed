pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Session
import Sorvel.Shell
import Sorvel.Style

// One section: its toolbar over its root page and the pages pushed on its stack. The C++ stack is
// the truth: the StackView mirrors its appended and removed rows, and Back is written into it.
Item {
    id: host
    required property NavigationStack stack
    required property var section
    required property var rootView
    required property string rootTitle
    required property IconTable icons
    property RouteManager routes: null
    /// The table from a destination to its page: the library's in the app, a test's own in the shell's
    /// tests. Its root item takes activeView, icons and routes.
    required property Component pageComponent
    readonly property Component pageTable: pageComponent
    /// The search suggestions under the toolbar's field (see SectionToolBar); none: a placeholder.
    property Component suggestionsComponent: null
    property bool current: false
    property bool regular: false
    property SyncStatusLabelModel syncStatus: null
    property bool showUpNextInspector: false

    signal queueToggled()
    signal lyricsRequested()

    // A pushed destination's own title, else the title its page names (an album's name), if any.
    readonly property string title: stack.depth > 0
        ? (stack.at(stack.depth - 1).title !== "" ? stack.at(stack.depth - 1).title
           : (host.shownPage && host.shownPage.navigationTitle !== undefined ? host.shownPage.navigationTitle : ""))
        : rootTitle
    /// The page on show: the top of the stack, else the root page.
    readonly property var shownPage: stack.depth > 0 ? pages.currentItem : rootPage.item
    // The root page is built when the section is first shown.
    property bool shownOnce: current
    onCurrentChanged: if (current) shownOnce = true

    function back() { host.stack.pop() }
    function searchFor(text) { toolbar.searchFor(text) }

    function mirror() {
        pages.clear(StackView.Immediate)
        for (let i = 0; i < host.stack.depth; ++i)
            pages.push(host.pageTable, host.pageProperties(host.stack.at(i)), StackView.Immediate)
    }

    function pageProperties(view) {
        return { activeView: view, icons: host.icons, routes: host.routes }
    }

    Component.onCompleted: mirror()

    Connections {
        target: host.stack
        function onRowsInserted(parent, first, last) {
            for (let i = first; i <= last; ++i)
                pages.push(host.pageTable, host.pageProperties(host.stack.at(i)), host.current ? StackView.PushTransition : StackView.Immediate)
        }
        function onRowsRemoved(parent, first, last) {
            const operation = host.current ? StackView.PopTransition : StackView.Immediate
            if (first === 0)
                pages.clear(operation)
            else
                pages.pop(pages.get(first - 1, StackView.ForceLoad), operation)
        }
        function onModelReset() { host.mirror() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SectionToolBar {
            id: toolbar
            objectName: "sectionToolbar"
            Layout.fillWidth: true
            icons: host.icons
            title: host.title
            searchScope: host.section ? host.section.toString() : ""
            canGoBack: host.stack.depth > 0
            regular: host.regular
            syncStatus: host.syncStatus
            showUpNextInspector: host.showUpNextInspector
            suggestionsComponent: host.suggestionsComponent
            pageTools: host.shownPage && host.shownPage.toolbarItem !== undefined ? host.shownPage.toolbarItem : null
            onBackRequested: host.back()
            onQueueToggled: host.queueToggled()
            onLyricsRequested: host.lyricsRequested()
        }

        Item {
            id: content
            objectName: "pageContent"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            // A press on the page takes the keyboard from the search field (Space then plays or pauses
            // instead of typing); the press goes on to what lies under it.
            MouseArea {
                anchors.fill: parent
                z: 100
                acceptedButtons: Qt.AllButtons
                onPressed: (mouse) => {
                    if (toolbar.searchFocused)
                        content.forceActiveFocus(Qt.MouseFocusReason)
                    mouse.accepted = false
                }
            }

            // The section's root page; its item is the table's page for the root destination.
            ComponentHost {
                id: rootPage
                objectName: "rootPage"
                anchors.fill: parent
                // The C++ stack's depth: StackView.clear() with a transition leaves `depth` unannounced
                // (Qt 6.4), so a binding to it kept the root page hidden after Back to it.
                visible: host.stack.depth === 0
                active: host.shownOnce
                component: host.pageTable
                properties: host.pageProperties(host.rootView)
                // The page is whichever type the table made; one with a heading names it.
                readonly property var page: item
                readonly property string heading: page && page.heading !== undefined ? page.heading : ""
                Binding { target: rootPage.item; property: "activeView"; value: host.rootView; when: rootPage.item !== null }
                Binding { target: rootPage.item; property: "icons"; value: host.icons; when: rootPage.item !== null }
                Binding { target: rootPage.item; property: "routes"; value: host.routes; when: rootPage.item !== null }
            }

            StackView {
                id: pages
                objectName: "pages"
                anchors.fill: parent
                visible: host.stack.depth > 0 || busy
            }
        }
    }

    /// The window's regions inside a section: its toolbar and its page.
    readonly property Item toolbarRegion: toolbar
    readonly property Item pageRegion: content

    Shortcut {
        sequences: [StandardKey.Back]
        enabled: host.current && host.stack.depth > 0
        onActivated: host.back()
    }
    Shortcut {
        sequences: [StandardKey.Find]
        enabled: host.current
        onActivated: toolbar.focusSearch()
    }
    // The mouse's back button.
    TapHandler {
        acceptedButtons: Qt.BackButton
        enabled: host.current
        onTapped: host.back()
    }
}
