pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Session
import Sorvel.Shell
import Sorvel.Library
import Sorvel.Tracks
import NowPlayingBar
import Sorvel.Style
import Sorvel.NowPlaying

// The main view: sidebar, section and up-next pane side by side over the now-playing bar, with the
// sheets every section shares (the alerts are the window's). Its start-up work runs each time it is made.
Item {
    id: root
    objectName: "mainView"
    required property WindowState windowState
    required property PageModels pageModels
    required property ShellContext shellContext
    required property RouteManager routeManager
    required property IconTable icons
    required property SidebarModel sidebarModel
    required property NowPlayingController nowPlaying
    required property UpNextModel upNext
    property bool sidebarShown: true
    /// Where the panes were (a WindowPlacement): the sidebar's width and the up-next pane, kept.
    property WindowPlacement placement: null
    /// The least width of the panes shown side by side, each with its handle, and of the now-playing
    /// bar's controls: the window goes no narrower, so the compact layout (the sidebar's rail) can be
    /// reached and no control of the bar is cut off.
    /// The sidebar counts at the width it has: the split view does not narrow it for the others.
    readonly property int minimumLayoutWidth: Math.max(bar.minimumWidth,
        (root.sidebarShown ? Math.max(sidebarPane.SplitView.minimumWidth, sidebarPane.width) + 1 : 0)
        + sections.SplitView.minimumWidth
        + (root.windowState.showUpNextInspector ? upNextPane.SplitView.minimumWidth + 1 : 0))

    signal lyricsRequested()

    // F6 and Shift+F6 go round the window's regions: the sidebar, the section's toolbar, its page, the
    // up-next pane (while shown) and the now-playing bar; each gets the focus on its first control.
    function regions() {
        const host = sections.currentHost()
        const all = [sidebarPane, host ? host.toolbarRegion : null, host ? host.pageRegion : null,
                     root.windowState.showUpNextInspector ? upNextPane : null, bar]
        const shown = []
        for (const region of all) {
            if (region !== null && region.visible)
                shown.push(region)
        }
        return shown
    }
    function regionOf(item) {
        const list = regions()
        for (let i = item; i; i = i.parent) {
            const at = list.indexOf(i)
            if (at >= 0)
                return at
        }
        return -1
    }
    function within(item, region) {
        for (let i = item; i; i = i.parent)
            if (i === region)
                return true
        return false
    }
    /// The first control of `region` that takes the focus by Tab (the region itself when none does).
    function focusRegion(region) {
        let candidate = region.activeFocusOnTab ? region : region.nextItemInFocusChain(true)
        for (let n = 0; candidate && n < 200; ++n) {
            if (within(candidate, region) && candidate.visible && candidate.enabled) {
                candidate.forceActiveFocus(Qt.TabFocusReason)
                return
            }
            candidate = candidate.nextItemInFocusChain(true)
            if (candidate === region)
                break
        }
        region.forceActiveFocus(Qt.TabFocusReason)
    }
    function cycleRegion(step) {
        const list = regions()
        const at = regionOf(root.Window.activeFocusItem)
        const next = at < 0 ? 0 : (at + step + list.length) % list.length
        focusRegion(list[next])
    }
    Shortcut {
        sequence: "F6"
        onActivated: root.cycleRegion(1)
    }
    Shortcut {
        sequence: "Shift+F6"
        onActivated: root.cycleRegion(-1)
    }

    Component {
        id: libraryPages
        LibraryPages {
            models: root.pageModels
            windowState: root.windowState
        }
    }

    Component {
        id: searchSuggestions
        SearchSuggestions {
            id: suggestionsItem
            model: root.pageModels.searchSuggestions(suggestionsItem)
        }
    }

    // The desktop search's "more results": the terms go to the search field of the section on screen.
    Connections {
        target: root.windowState
        function onSearchRequested(text) { sections.searchFor(text) }
    }

    SyncStatusLabelModel {
        id: syncStatus
        syncTypeJson: root.windowState.syncTypeJson
    }

    StartupController {
        context: root.shellContext
    }

    Component.onCompleted: {
        if (root.placement && root.placement.queueShown !== root.windowState.showUpNextInspector)
            root.windowState.toggleUpNextInspector()
    }
    Connections {
        target: root.windowState
        function onShowUpNextInspectorChanged() {
            if (root.placement)
                root.placement.queueShown = root.windowState.showUpNextInspector
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SplitView {
            id: split
            Layout.fillWidth: true
            Layout.fillHeight: true
            orientation: Qt.Horizontal
            // A hairline between the panes (the sidebar draws its own edge); wider to the pointer than it looks.
            handle: PaneHandle {}

            SidebarView {
                id: sidebarPane
                objectName: "sidebar"
                sidebarModel: root.sidebarModel
                icons: root.icons
                visible: root.sidebarShown
                // The rail has one width; the width the user gave the sidebar waits for the wide window.
                SplitView.preferredWidth: sidebarPane.rail ? Style.sidebarRailWidth
                                          : root.placement && root.placement.sidebarWidth > 0
                                          ? Math.max(Style.sidebarMinWidth, Math.min(Style.sidebarMaxWidth, root.placement.sidebarWidth))
                                          : Style.sidebarWidth
                SplitView.minimumWidth: sidebarPane.rail ? Style.sidebarRailWidth : Style.sidebarMinWidth
                SplitView.maximumWidth: sidebarPane.rail ? Style.sidebarRailWidth : Style.sidebarMaxWidth
                onWidthChanged: if (split.resizing && !sidebarPane.rail && root.placement) root.placement.sidebarWidth = width
            }

            SectionsView {
                id: sections
                objectName: "sections"
                SplitView.fillWidth: true
                SplitView.minimumWidth: 360
                routes: root.routeManager
                sidebarModel: root.sidebarModel
                icons: root.icons
                pageComponent: libraryPages
                suggestionsComponent: searchSuggestions
                syncStatus: syncStatus
                showUpNextInspector: root.windowState.showUpNextInspector
                onQueueToggled: root.windowState.toggleUpNextInspector()
                onLyricsRequested: root.lyricsRequested()
            }

            UpNextPane {
                id: upNextPane
                objectName: "upNextPane"
                upNext: root.upNext
                icons: root.icons
                onCloseRequested: root.windowState.toggleUpNextInspector()
                visible: root.windowState.showUpNextInspector
                // Narrower, down to its least, where the section would otherwise go below its own least.
                SplitView.preferredWidth: Math.max(SplitView.minimumWidth, Math.min(300,
                    split.width - sections.SplitView.minimumWidth - 1
                    - (root.sidebarShown ? sidebarPane.width + 1 : 0)))
                SplitView.minimumWidth: 240
            }
        }

        NowPlayingBar {
            id: bar
            objectName: "nowPlayingBar"
            Layout.fillWidth: true
            Layout.preferredHeight: Style.barHeight
            icons: root.icons
            hasTrack: root.nowPlaying.hasTrack
            trackId: root.nowPlaying.trackId
            title: root.nowPlaying.title
            artists: root.nowPlaying.artist
            durationInSeconds: root.nowPlaying.duration
            albumId: root.nowPlaying.albumId
            artworkSource: root.nowPlaying.artworkSource
            blurhash: root.nowPlaying.blurhash
            favorite: root.nowPlaying.favorite
            playbackStatus: root.nowPlaying.status
            shuffling: root.nowPlaying.shuffling
            repeatMode: root.nowPlaying.repeatMode
            hasNextTrack: root.nowPlaying.hasNext
            volume: root.nowPlaying.volume
            elapsedSeconds: root.nowPlaying.elapsedSeconds
            queueShown: root.windowState.showUpNextInspector
            // The compact toolbar has no queue button: the bar's stands in for it.
            queueButtonShown: !root.sidebarModel.regular
            onCurrentDurationWanted: bar.currentDuration = root.nowPlaying.currentDuration()
            onPlay: root.nowPlaying.play()
            onPause: root.nowPlaying.pause()
            onSeek: (seconds) => root.nowPlaying.seek(seconds)
            onForward: root.nowPlaying.forward()
            onBackward: root.nowPlaying.backward()
            onToggleShuffle: root.nowPlaying.toggleShuffle()
            onToggleRepeat: root.nowPlaying.toggleRepeat()
            onToggleFavorite: root.nowPlaying.toggleFavorite()
            onAdjustVolume: (volume) => root.nowPlaying.adjustVolume(volume)
            onNavigateToAlbum: (albumId) => root.nowPlaying.navigateToAlbum(albumId)
            onQueueToggled: root.windowState.toggleUpNextInspector()
        }
    }

    // A screen reader hears of each new play once, never of the elapsed time (Qt 6.4 has no
    // announcement event; a notification's name change is read out instead). The same track played
    // again has the same words: the name is emptied first, so that it changes.
    Item {
        id: announcement
        objectName: "trackAnnouncement"
        Accessible.role: Accessible.Notification
        Accessible.name: ""
        function announce() {
            const text = root.nowPlaying.hasTrack
                       ? qsTr("Now playing: %1 by %2").arg(root.nowPlaying.title).arg(root.nowPlaying.artist) : ""
            if (text !== "" && text === announcement.Accessible.name)
                announcement.Accessible.name = ""
            announcement.Accessible.name = text
        }
        Connections {
            target: root.nowPlaying
            function onTrackStarted() { announcement.announce() }
            // Nothing plays any more: nothing to tell.
            function onTrackChanged() {
                if (!root.nowPlaying.hasTrack)
                    announcement.Accessible.name = ""
            }
        }
        Component.onCompleted: if (root.nowPlaying.hasTrack) announce()
    }

    LazyPopup {
        parentItem: root
        wanted: root.sidebarModel.showNewCollectionForm
        component: CreationSheet {
            id: collectionSheet
            objectName: "newCollectionSheet"
            controller: root.pageModels.createForm(CreateFormController.Collection, collectionSheet)
            shown: root.sidebarModel.showNewCollectionForm
            onDismissed: root.sidebarModel.showNewCollectionForm = false
        }
    }

    LazyPopup {
        parentItem: root
        wanted: root.sidebarModel.showNewPlaylistForm
        component: CreationSheet {
            id: playlistSheet
            objectName: "newPlaylistSheet"
            controller: root.pageModels.createForm(CreateFormController.Playlist, playlistSheet)
            shown: root.sidebarModel.showNewPlaylistForm
            onDismissed: root.sidebarModel.showNewPlaylistForm = false
        }
    }

    LazyPopup {
        parentItem: root
        wanted: root.windowState.addToPlaylistSheetTrackId !== ""
        component: AddToPlaylistSheet {
            id: addSheet
            objectName: "addToPlaylistSheet"
            windowState: root.windowState
            picker: root.pageModels.playlistPicker(addSheet)
        }
    }

    LazyPopup {
        parentItem: root
        wanted: root.windowState.trackInfoSheetTrackId !== ""
        component: TrackDetailSheet {
            id: detailSheet
            objectName: "trackInfoSheet"
            windowState: root.windowState
            details: root.pageModels.trackDetails(detailSheet)
        }
    }
}
