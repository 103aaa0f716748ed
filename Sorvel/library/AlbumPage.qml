pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import BlurhashImage
import Sorvel.Shell
import Sorvel.Library
import Sorvel.Tracks
import Sorvel.Style

// The page of one album: the wide layout (a 300 high header of cover, name, artist, info line, Play,
// Shuffle and "More…" that fades as it scrolls away, then the tracks and "More by", all in the
// readable column) in a window of regular width, the track-list layout (a compact header, the tracks, the count and duration, "More by") in a
// narrow one. "Album not found" when the store has no such album; a spinner while a sync runs and the
// album has no tracks yet. A click on a track plays the album from it.
Control {
    id: page
    padding: 0
    property var activeView
    property IconTable icons
    /// The album's page model (PageModels.pageModel), carrying the album's id and its artist's.
    required property AlbumPageModel model
    required property PageModels models
    property RouteManager routes: null
    property WindowState windowState: null
    readonly property string heading: page.album.state === AlbumPageModel.Ready ? page.album.title : ""
    readonly property string navigationTitle: heading
    // The page's own width (the sidebar and the up-next pane take theirs); the window's until laid out.
    readonly property bool wide: page.album.isWide(width > 0 ? width : Window.width)

    readonly property AlbumPageModel album: page.model

    background: Rectangle { color: page.palette.base }

    contentItem: Item {
        EmptyState {
            objectName: "albumNotFound"
            anchors.fill: parent
            visible: page.album.state === AlbumPageModel.NotFound
            icons: page.icons
            title: qsTr("Album not found")
            symbol: "square.stack"
        }

        BusyIndicator {
            objectName: "albumLoading"
            anchors.centerIn: parent
            running: page.album.state === AlbumPageModel.Loading
            visible: running
        }

        ComponentHost {
            id: layout
            anchors.fill: parent
            active: page.album.state === AlbumPageModel.Ready
            component: page.wide ? wideLayout : trackListLayout
        }
    }

    // The two layouts, each a file of its own, and what they read of the page.
    Component {
        id: wideLayout
        AlbumWideLayout { context: pageContext }
    }
    Component {
        id: trackListLayout
        AlbumTrackListLayout { context: pageContext }
    }
    AlbumPageContext {
        id: pageContext
        album: page.album
        icons: page.icons
        models: page.models
        routes: page.routes
        windowState: page.windowState
        activeView: page.activeView
        menu: pageMenu
        onTrackMenuRequested: (trackId, ignored, row) => page.openTrackMenu(trackId, ignored, row)
    }

    // The wide rows' track menu, made at its first use (by an Instantiator: Qt 6.4's createObject()
    // refuses a bound file's component).
    property TrackMenu trackMenu: null
    /// From the keyboard `row` is given: the menu opens under it, not at the pointer.
    function openTrackMenu(trackId, ignored, row) {
        trackMenuMaker.active = true
        page.trackMenu.trackId = trackId
        page.trackMenu.isIgnored = ignored
        if (row)
            page.trackMenu.popup(row, 24, row.height)
        else
            page.trackMenu.popup()
    }
    Instantiator {
        id: trackMenuMaker
        active: false
        onObjectAdded: (index, object) => page.trackMenu = object as TrackMenu
        TrackMenu {
            objectName: "albumTrackMenu"
            parent: page
            model: page.models.trackMenu(page)
            currentTrackId: page.album.currentTrackId
        }
    }

    AlbumMenu {
        id: pageMenu
        objectName: "albumPageMenu"
        icons: page.icons
        model: page.models.albumMenu(page)
        albumId: page.album.albumId
        showDownload: true
        showGoToArtist: page.wide && page.album.albumArtistId !== ""
        showGrouping: page.album.canGroupByMovement
        grouping: page.album.groupByMovement
        onGoToArtistRequested: page.album.goToAlbumArtist()
        onGroupingToggled: (group) => page.album.groupByMovement = group
    }
}
