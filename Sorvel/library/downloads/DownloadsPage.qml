pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell as Shell
import Sorvel.Library
import Sorvel.Tracks
import Sorvel.Style

// Downloads: Play and Shuffle of the finished downloads over everything marked for offline use, or
// "Nothing here" while no download record exists. Favourites, playlist, artist and album rows open
// their pages; a track row plays that track alone, and its right click opens the track menu. Album and
// track rows offer their removal on hover.
Control {
    id: page
    padding: 0
    property var activeView
    property Shell.IconTable icons
    /// The page model (PageModels.pageModel for Downloads).
    required property DownloadsModel model
    required property PageModels models
    property Shell.RouteManager routes: null
    property string heading: qsTr("Downloads")

    background: Rectangle { color: page.palette.base }
    /// The rows keep to the readable column inside the page's margins.
    readonly property real columnWidth: Math.max(0, Math.min(list.width - 2 * Style.margin, Style.contentMaxWidth))

    function open(destination) {
        if (page.routes)
            page.routes.navigate(destination)
    }

    readonly property DownloadsModel downloads: page.model

    contentItem: Item {
        EmptyState {
            objectName: "downloadsEmptyState"
            anchors.fill: parent
            visible: page.downloads.ready && !page.downloads.hasRecords
            icons: page.icons
            title: qsTr("Nothing here")
            symbol: "arrow.down.circle.dotted"
            description: qsTr("You will find all your downloaded music here later.")
            hint: qsTr("To download music, right-click an album or a song and choose Download.")
        }

        ListView {
            id: list
            objectName: "downloadsList"
            anchors.fill: parent
            visible: page.downloads.hasRecords
            clip: true
            model: page.downloads.tracks
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: StyleScrollBar {}

            // Play, Shuffle and the group rows ride at the head of the list, over a spacer the list
            // makes (Qt 6.4 makes no header from a component of a bound file).
            header: Qt.createComponent("ViewSpacer.qml", Component.PreferSynchronous, list)
            Binding { target: list.headerItem; property: "height"; value: listHeader.implicitHeight; when: list.headerItem !== null }
            Column {
                id: listHeader
                parent: list.headerItem
                x: Style.margin
                width: page.columnWidth
                topPadding: Style.margin

                RowLayout {
                    width: parent.width
                    spacing: Style.gapSmall
                    PrimaryButton {
                        objectName: "downloadsPlay"
                        text: qsTr("Play")
                        Accessible.name: text
                        icon.name: page.icons.name("play.fill")
                        onClicked: page.downloads.play()
                    }
                    SecondaryButton {
                        objectName: "downloadsShuffle"
                        text: qsTr("Shuffle")
                        Accessible.name: text
                        icon.name: page.icons.name("shuffle")
                        onClicked: page.downloads.shuffle()
                    }
                    Item { Layout.fillWidth: true }
                    SecondaryLabel {
                        objectName: "downloadsStorage"
                        visible: text.length > 0
                        text: page.downloads.storageText
                        font: Style.captionFont
                    }
                }
                Item { width: 1; height: Style.gap }

                DownloadRow {
                    objectName: "favoritesDownloadRow"
                    width: parent.width
                    visible: page.downloads.showFavorites
                    icons: page.icons
                    detail: page.downloads.favoritesSizeText
                    favoritesTile: true
                    title: qsTr("Favorites")
                    subtitle: page.downloads.favoritesSubtitle
                    onClicked: page.open(page.downloads.favoritesDestination())
                }
                Repeater {
                    model: page.downloads.playlists
                    delegate: DownloadRow {
                        required property var model
                        required property int index
                        objectName: "playlistDownloadRow"
                        width: page.columnWidth
                        icons: page.icons
                        detail: page.downloads.sizes[model.itemId ?? ""] ?? ""
                        title: model.title ?? ""
                        subtitle: model.subtitle ?? ""
                        artwork: model.artwork ?? ""
                        blurhash: model.blurhash ?? ""
                        onClicked: page.open(page.downloads.playlists.destination(index))
                    }
                }
                Repeater {
                    model: page.downloads.artists
                    delegate: DownloadRow {
                        required property var model
                        required property int index
                        objectName: "artistDownloadRow"
                        width: page.columnWidth
                        icons: page.icons
                        circle: true
                        detail: page.downloads.sizes[model.itemId ?? ""] ?? ""
                        title: model.title ?? ""
                        subtitle: model.subtitle ?? ""
                        artwork: model.artwork ?? ""
                        blurhash: model.blurhash ?? ""
                        onClicked: page.open(page.downloads.artists.destination(index))
                    }
                }
                Repeater {
                    model: page.downloads.albums
                    delegate: DownloadRow {
                        required property var model
                        required property int index
                        objectName: "albumDownloadRow"
                        width: page.columnWidth
                        icons: page.icons
                        detail: page.downloads.sizes[model.itemId ?? ""] ?? ""
                        title: model.title ?? ""
                        subtitle: model.subtitle ?? ""
                        artwork: model.artwork ?? ""
                        blurhash: model.blurhash ?? ""
                        removeText: qsTr("Remove download")
                        onClicked: page.open(page.downloads.albums.destination(index))
                        onRemoveRequested: page.downloads.removeAlbum(index)
                    }
                }
            }

            // The tracks in the shared track row: the playing mark, the download's state, the drag out
            // and the track menu.
            delegate: ListRow {
                id: trackRow
                required property var model
                required property int index
                objectName: "trackDownloadRow"
                x: Style.margin
                width: page.columnWidth
                leftPadding: 0
                rightPadding: 0
                leftInset: -Style.gapSmall
                rightInset: -Style.gapSmall
                topPadding: 0
                bottomPadding: 0
                Accessible.name: trackRow.model.title ?? ""
                down: play.pressed
                contentItem: RowLayout {
                    spacing: Style.gap
                    TrackRowItem {
                        objectName: "trackDownloadRowItem"
                        Layout.fillWidth: true
                        rowStyle: "playlist"
                        trackId: trackRow.model.itemId ?? ""
                        name: trackRow.model.title ?? ""
                        artists: trackRow.model.subtitle ?? ""
                        durationInSeconds: trackRow.model.seconds ?? 0
                        isFavorite: trackRow.model.favorite ?? false
                        isIgnored: trackRow.model.ignored ?? false
                        artworkSource: trackRow.model.artwork ?? ""
                        blurhash: trackRow.model.blurhash ?? ""
                        detail: page.downloads.sizes[trackRow.model.itemId ?? ""] ?? ""
                        downloadStatus: page.downloads.statuses[trackRow.model.itemId ?? ""] ?? -1
                        showDownloadedIndicator: false
                        currentTrackId: page.downloads.currentTrackId
                        icons: page.icons
                        // A click plays. The row's drag takes every left press it sees, so the press
                        // never reaches the row (a button) itself: only handlers beside the drag see
                        // it. The second click of a double click plays nothing more.
                        TapHandler {
                            id: play
                            acceptedButtons: Qt.LeftButton
                            onTapped: {
                                if (play.tapCount === 1)
                                    page.downloads.playTrack(trackRow.index)
                            }
                        }
                    }
                    DownloadRemoveButton {
                        rowHovered: trackRow.hovered
                        icons: page.icons
                        text: qsTr("Remove download")
                        onClicked: page.downloads.removeTrack(trackRow.index)
                    }
                }
                // A right click opens the menu and nothing else: the area takes the press. (A handler
                // on the row would make it take every button, and a button clicks with any of them.)
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton
                    onClicked: page.openTrackMenu(trackRow.model.itemId ?? "", trackRow.model.ignored ?? false)
                }
            }
        }
    }

    // The track menu of the track rows, made at its first use (by an Instantiator: Qt 6.4's
    // createObject() refuses a bound file's component).
    property TrackMenu trackMenu: null
    function openTrackMenu(trackId, ignored) {
        trackMenuMaker.active = true
        page.trackMenu.trackId = trackId
        page.trackMenu.isIgnored = ignored
        page.trackMenu.popup()
    }
    Instantiator {
        id: trackMenuMaker
        active: false
        onObjectAdded: (index, object) => page.trackMenu = object as TrackMenu
        TrackMenu {
            objectName: "downloadsTrackMenu"
            parent: page
            model: page.models.trackMenu(page)
            currentTrackId: page.downloads.currentTrackId
        }
    }
}
