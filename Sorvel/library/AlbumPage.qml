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
    readonly property string heading: page.album.state === AlbumPageModel.Ready ? page.album.title : ""
    readonly property string navigationTitle: heading
    // The page's own width (the sidebar and the up-next pane take theirs); the window's until laid out.
    readonly property bool wide: page.album.isWide(width > 0 ? width : Window.width)

    readonly property AlbumPageModel album: page.model

    background: Rectangle { color: page.palette.base }

    /// The readable column of the wide layout: its left edge and width in a view `w` wide.
    function columnWidth(w) { return Math.max(0, Math.min(w - 2 * Style.margin, Style.contentMaxWidth)) }

    // Header fade: smoothstep of the share of the header still visible.
    function fade(r) { return r <= 0 ? 0 : (r > 1 ? 1 : r * r * (3 - 2 * r)) }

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

        Loader {
            id: layout
            anchors.fill: parent
            active: page.album.state === AlbumPageModel.Ready
            sourceComponent: page.wide ? wideLayout : trackListLayout
        }
    }

    // The wide layout: the header band, then Play and Shuffle, the tracks as buttons by disc and
    // "More by"; no in-list search, no highlight and no grouping by movement.
    Component {
        id: wideLayout
        ListView {
            id: list
            objectName: "albumWideLayout"
            model: page.album.tracks
            clip: true
            // Pulled down, the header stretches.
            boundsBehavior: Flickable.DragOverBounds
            reuseItems: true
            ScrollBar.vertical: ScrollBar {}
            readonly property real headerShare: (300 - (contentY - originY)) / 300
            // The keys walk the tracks: the list takes the focus, its rows none.
            currentIndex: -1
            activeFocusOnTab: true
            keyNavigationEnabled: false
            Accessible.role: Accessible.List
            Accessible.name: qsTr("Tracks")
            Keys.onPressed: (event) => listKeys.press(event)
            ListKeys {
                id: listKeys
                view: list
                titleRole: "title"
                hasMenu: true
                onActivate: (row) => page.album.playFrom(row)
                onMenuRequested: (row) => {
                    const item = list.itemAtIndex(row)
                    if (item)
                        page.openTrackMenu(item.trackId, item.ignored, item)
                }
            }

            header: wideHeader
            footer: moreBySection

            section.property: "discNumber"
            section.criteria: ViewSection.FullString
            section.delegate: Item {
                required property string section
                width: ListView.view.width
                height: page.album.discCount > 1 ? 36 : 0
                SecondaryLabel {
                    x: Style.margin + Style.gapSmall
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: Style.unit
                    visible: page.album.discCount > 1
                    text: qsTr("Disc %1").arg(parent.section)
                    font.weight: Font.DemiBold
                }
            }

            delegate: ListRow {
                id: row
                required property int index
                required property string trackId
                required property string title
                required property string artists
                required property string duration
                required property int indexNumber
                required property bool favorite
                required property bool ignored
                readonly property bool current: trackId === page.album.currentTrackId
                objectName: "albumTrack:" + index
                x: Style.margin
                width: page.columnWidth(ListView.view.width)
                height: Style.trackRowHeight
                leftPadding: Style.gapSmall
                rightPadding: Style.gapSmall
                highlighted: ListView.isCurrentItem && ListView.view.activeFocus
                Accessible.name: {
                    const parts = [title]
                    if (page.album.showArtistLabel && artists !== "")
                        parts.push(artists)
                    if (current)
                        parts.push(qsTr("playing"))
                    return parts.join(", ")
                }
                onClicked: page.album.playFrom(index)
                // Connected, so the second click of a double click raises no second clicked(): the row
                // its first click started plays on.
                onDoubleClicked: {}
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: page.openTrackMenu(row.trackId, row.ignored)
                }

                contentItem: RowLayout {
                    spacing: 12
                    Item {
                        Layout.preferredWidth: page.album.leadingItemWidth
                        Layout.fillHeight: true
                        visible: page.album.showTrackNumber || row.current
                        Label {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            visible: !row.current
                            text: row.indexNumber > 0 ? row.indexNumber : ""
                            opacity: Style.secondaryOpacity
                        }
                        IconImage {
                            objectName: "playingMarker"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            visible: row.current
                            name: page.icons.name("play.fill")
                            color: Style.accent
                            sourceSize: Qt.size(14, 14)
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label {
                            Layout.fillWidth: true
                            text: row.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: row.current ? Style.accent : row.palette.text
                        }
                        Label {
                            Layout.fillWidth: true
                            visible: page.album.showArtistLabel
                            text: row.artists
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            opacity: Style.secondaryOpacity
                            font: Style.captionFont
                        }
                    }
                    FavouriteMark {
                        objectName: "favoriteMarker"
                        visible: row.favorite
                        size: 14
                    }
                    Label {
                        text: row.duration
                        opacity: Style.secondaryOpacity
                    }
                }
            }
        }
    }

    // The track-list layout: the shared track list under a compact header.
    Component {
        id: trackListLayout
        TrackList {
            id: albumTrackList
            objectName: "albumTrackListLayout"
            model: page.models.trackList(albumTrackList)
            menuModel: page.models.trackMenu(albumTrackList)
            icons: page.icons
            source: TrackListModel.Album
            sourceId: page.album.albumId
            showTrackNumber: page.album.showTrackNumber
            showArtistLabel: page.album.showArtistLabel
            allowGroupingByMovement: page.album.groupByMovement
            highlightedTrackId: page.activeView && page.activeView.highlightedTrackId ? page.activeView.highlightedTrackId : ""
            releaseYear: page.album.releaseYear
            // The page plays: from the row's position in the page's order.
            playsOnActivate: false
            onTrackActivated: (trackId, position) => page.album.playFrom(position)
            onPlay: page.album.play()
            onShuffle: page.album.shuffle()
            header: Component {
                Item {
                    implicitHeight: trackListHeader.implicitHeight
                    TrackListHeader {
                        id: trackListHeader
                        anchors.left: parent.left
                        anchors.right: parent.right
                        coverSource: page.album.artworkSource
                        blurhash: page.album.blurhash
                        title: page.album.title
                        hasArtist: true
                        artistId: page.album.albumArtistId
                        artistName: page.album.artistName
                        windowState: page.models.windowState
                        routes: page.routes
                    }
                    ToolButton {
                        id: compactMore
                        objectName: "albumMoreButton"
                        anchors.top: parent.top
                        anchors.right: parent.right
                        text: qsTr("More…")
                        display: AbstractButton.IconOnly
                        icon.name: page.icons.name("ellipsis")
                        icon.color: page.palette.highlight
                        Accessible.name: text
                        onClicked: pageMenu.popup(compactMore, 0, compactMore.height)
                    }
                }
            }
            footer: moreBySection
        }
    }

    // The wide rows' track menu, made at its first use.
    property TrackMenu trackMenu: null
    /// From the keyboard `row` is given: the menu opens under it, not at the pointer.
    function openTrackMenu(trackId, ignored, row) {
        if (!page.trackMenu)
            page.trackMenu = trackMenuComponent.createObject(page, { model: page.models.trackMenu(page) })
        page.trackMenu.trackId = trackId
        page.trackMenu.isIgnored = ignored
        if (row)
            page.trackMenu.popup(row, 24, row.height)
        else
            page.trackMenu.popup()
    }
    Component {
        id: trackMenuComponent
        TrackMenu {
            objectName: "albumTrackMenu"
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

    Component {
        id: wideHeader
        Item {
            id: wideHeaderRoot
            readonly property ListView view: ListView.view
            // How far the list is pulled down past its top: the band then stays at the top of the
            // view and grows by as much.
            readonly property real pull: view ? Math.max(0, view.originY - view.contentY) : 0
            width: view ? view.width : 0
            height: 300
            Item {
                id: band
                objectName: "albumHeaderBand"
                y: -wideHeaderRoot.pull
                width: parent.width
                height: 300 + wideHeaderRoot.pull
                clip: true
                readonly property real f: page.fade(wideHeaderRoot.view ? wideHeaderRoot.view.headerShare : 1)

                PageHeader {
                    id: albumHeader
                    objectName: "albumHeader"
                    x: Style.margin
                    width: page.columnWidth(band.width)
                    anchors.bottom: parent.bottom
                    // Centred in the band at rest; a pull grows the room above it.
                    anchors.bottomMargin: Math.max(Style.gapLarge, (wideHeaderRoot.height - implicitHeight) / 2)
                    opacity: band.f
                    coverSize: Style.headerCoverMax
                    surface: page.palette.base
                    title: page.album.title
                    subtitle: page.album.artistName
                    detail: page.album.infoLine
                    backTo: wideHeaderRoot.view
                    playName: "albumPlayButton"
                    shuffleName: "albumShuffleButton"
                    overflowName: "albumMoreButton"
                    overflowText: qsTr("More…")
                    onPlay: page.album.play()
                    onShuffle: page.album.shuffle()
                    onOverflow: (button) => pageMenu.popup(button, 0, button.height)

                    BlurhashImage {
                        objectName: "albumPageCover"
                        anchors.fill: parent
                        source: page.album.artworkSource
                        blurhash: page.album.blurhash
                    }
                }
            }
        }
    }

    // "More by" the album artist: a row of the artist's other albums.
    Component {
        id: moreBySection
        Column {
            width: parent ? parent.width : 0
            topPadding: Style.gap
            bottomPadding: Style.margin
            spacing: Style.gapSmall
            Label {
                objectName: "albumMoreBy"
                x: Style.margin
                topPadding: Style.gap
                visible: page.album.otherAlbumCount > 0
                text: page.album.moreByTitle
                textFormat: Text.PlainText
                font: Style.headlineFont
            }
            ListView {
                id: moreBy
                objectName: "albumMoreByList"
                x: Style.margin
                width: parent.width - 2 * Style.margin
                height: visible ? 150 + 60 : 0
                visible: page.album.otherAlbumCount > 0
                orientation: ListView.Horizontal
                spacing: 16
                clip: true
                model: page.album.otherAlbums
                snapMode: ListView.SnapToItem
                delegate: AlbumCell {
                    required albumId
                    required title
                    required favorite
                    required artworkSource
                    required blurhash
                    required dragData
                    required property string yearLine
                    objectName: "moreByCell:" + albumId
                    coverSide: 150
                    icons: page.icons
                    secondLine: yearLine
                    onActivated: if (page.routes) page.routes.navigate(page.routes.destination(Destination.Album, albumId, page.album.albumArtistId))
                }
            }
        }
    }
}
