import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import BlurhashImage
import Sorvel.Shell
import Sorvel.Library
import Sorvel.Tracks

// The page of one album: the wide layout (a 300 high header of cover, name, artist and info line that
// fades as it scrolls away, then Play and Shuffle, the tracks and "More by") in a window of regular
// width, the track-list layout (a compact header, the tracks, the count and duration, "More by") in a
// narrow one. "Album not found" when the store has no such album; a spinner while a sync runs and the
// album has no tracks yet. A click on a track plays the album from it.
Control {
    id: page
    padding: 0
    property var activeView
    property IconTable icons
    property QtObject appState: null
    property RouteManager routes: null
    readonly property string heading: album.state === "ready" ? album.title : ""
    readonly property string navigationTitle: heading
    readonly property bool wide: album.isWide(Window.width)

    AlbumPageModel {
        id: album
        appState: page.appState
        routes: page.routes
        albumId: page.activeView ? page.activeView.id : ""
        artistId: page.activeView ? page.activeView.artistId : undefined
    }

    background: Rectangle { color: page.palette.base }

    // Header fade: smoothstep of the share of the header still visible.
    function fade(r) { return r <= 0 ? 0 : (r > 1 ? 1 : r * r * (3 - 2 * r)) }

    contentItem: Item {
        EmptyState {
            objectName: "albumNotFound"
            anchors.fill: parent
            visible: album.state === "notFound"
            icons: page.icons
            title: qsTr("Album not found")
            symbol: "square.stack"
        }

        BusyIndicator {
            objectName: "albumLoading"
            anchors.centerIn: parent
            running: album.state === "loading"
            visible: running
        }

        Loader {
            id: layout
            anchors.fill: parent
            active: album.state === "ready"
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
            model: album.tracks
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
                onActivate: (row) => album.playFrom(row)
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
                height: album.discCount > 1 ? 36 : 0
                Label {
                    anchors.left: parent.left
                    anchors.leftMargin: 20
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 4
                    visible: album.discCount > 1
                    text: qsTr("Disc %1").arg(parent.section)
                    font.weight: Font.DemiBold
                    opacity: 0.65
                }
            }

            delegate: ItemDelegate {
                id: row
                required property int index
                required property string trackId
                required property string title
                required property string artists
                required property string duration
                required property int indexNumber
                required property bool favorite
                required property bool ignored
                readonly property bool current: trackId === album.currentTrackId
                objectName: "albumTrack:" + index
                width: ListView.view.width
                height: 44
                leftPadding: 20
                rightPadding: 20
                focusPolicy: Qt.NoFocus
                highlighted: ListView.isCurrentItem && ListView.view.activeFocus
                Accessible.role: Accessible.ListItem
                Accessible.name: {
                    const parts = [title]
                    if (album.showArtistLabel && artists !== "")
                        parts.push(artists)
                    if (current)
                        parts.push(qsTr("playing"))
                    return parts.join(", ")
                }
                Accessible.selected: highlighted
                onClicked: album.playFrom(index)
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
                        Layout.preferredWidth: album.leadingItemWidth
                        Layout.fillHeight: true
                        visible: album.showTrackNumber || row.current
                        Label {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            visible: !row.current
                            text: row.indexNumber > 0 ? row.indexNumber : ""
                            opacity: 0.65
                        }
                        IconImage {
                            objectName: "playingMarker"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            visible: row.current
                            name: page.icons.name("speaker.wave.2.fill")
                            color: page.palette.highlight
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
                        }
                        Label {
                            Layout.fillWidth: true
                            visible: album.showArtistLabel
                            text: row.artists
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            opacity: 0.65
                            font.pixelSize: Math.round(page.font.pixelSize * 0.85)
                        }
                    }
                    IconImage {
                        visible: row.favorite
                        name: page.icons.name("heart.fill")
                        color: page.palette.highlight
                        sourceSize: Qt.size(14, 14)
                    }
                    Label {
                        text: row.duration
                        opacity: 0.65
                    }
                }
            }
        }
    }

    // The track-list layout: the shared track list under a compact header.
    Component {
        id: trackListLayout
        TrackList {
            objectName: "albumTrackListLayout"
            appState: page.appState
            icons: page.icons
            routes: page.routes
            source: TrackListModel.Album
            sourceId: album.albumId
            showTrackNumber: album.showTrackNumber
            showArtistLabel: album.showArtistLabel
            allowGroupingByMovement: album.groupByMovement
            highlightedTrackId: page.activeView && page.activeView.highlightedTrackId ? page.activeView.highlightedTrackId : ""
            releaseYear: album.releaseYear
            // The page plays: from the row's position in the page's order.
            playsOnActivate: false
            onTrackActivated: (trackId, position) => album.playFrom(position)
            onPlay: album.play()
            onShuffle: album.shuffle()
            header: Component {
                Item {
                    implicitHeight: trackListHeader.implicitHeight
                    TrackListHeader {
                        id: trackListHeader
                        anchors.left: parent.left
                        anchors.right: parent.right
                        coverSource: album.artworkSource
                        blurhash: album.blurhash
                        title: album.title
                        hasArtist: true
                        artistId: album.albumArtistId
                        artistName: album.artistName
                        appState: page.appState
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
    property var trackMenu: null
    /// From the keyboard `row` is given: the menu opens under it, not at the pointer.
    function openTrackMenu(trackId, ignored, row) {
        if (!page.trackMenu)
            page.trackMenu = trackMenuComponent.createObject(page)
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
            appState: page.appState
            routes: page.routes
            currentTrackId: album.currentTrackId
        }
    }

    AlbumMenu {
        id: pageMenu
        objectName: "albumPageMenu"
        icons: page.icons
        appState: page.appState
        albumId: album.albumId
        showDownload: true
        showGoToArtist: page.wide && album.albumArtistId !== ""
        showGrouping: album.canGroupByMovement
        grouping: album.groupByMovement
        onGoToArtistRequested: album.goToAlbumArtist()
        onGroupingToggled: (group) => album.groupByMovement = group
    }

    // Play, Shuffle and the "More…" menu, in both layouts.
    component Actions: RowLayout {
        id: actions
        /// Shift+Tab from Play: the list these buttons head (a list holding the focus is passed over
        /// on the way back, so it could not be reached from here otherwise).
        property Item backTo: null
        spacing: 12
        SecondaryButton {
            objectName: "albumPlayButton"
            Layout.preferredWidth: 1
            text: qsTr("Play")
            Accessible.name: text
            Keys.onBacktabPressed: (event) => {
                event.accepted = actions.backTo !== null
                if (!event.accepted)
                    return
                // The list, a focus scope, would hand the focus straight back to its button.
                focus = false
                actions.backTo.forceActiveFocus(Qt.BacktabFocusReason)
            }
            icon.name: page.icons.name("play.fill")
            onClicked: album.play()
        }
        SecondaryButton {
            objectName: "albumShuffleButton"
            Layout.preferredWidth: 1
            text: qsTr("Shuffle")
            Accessible.name: text
            icon.name: page.icons.name("shuffle")
            onClicked: album.shuffle()
        }
        ToolButton {
            id: more
            objectName: "albumMoreButton"
            text: qsTr("More…")
            display: AbstractButton.IconOnly
            icon.name: page.icons.name("ellipsis")
            icon.color: page.palette.highlight
            Accessible.name: text
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: text
            onClicked: pageMenu.popup(more, 0, more.height)
        }
    }

    component Cover: Item {
        id: coverRoot
        property real side: 220
        width: side
        height: side
        BlurhashImage {
            objectName: "albumPageCover"
            anchors.fill: parent
            source: album.artworkSource
            blurhash: album.blurhash
            radius: 8
        }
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
            height: 300 + 1 + 64
            Item {
                id: band
                objectName: "albumHeaderBand"
                y: -wideHeaderRoot.pull
                width: parent.width
                height: 300 + wideHeaderRoot.pull
                clip: true
                readonly property real f: page.fade(wideHeaderRoot.view ? wideHeaderRoot.view.headerShare : 1)

                Rectangle { anchors.fill: parent; color: page.palette.mid }
                // The decoded hash is square: as wide as the band, centred, the rest clipped.
                BlurhashImage {
                    anchors.centerIn: parent
                    width: parent.width
                    height: parent.width
                    visible: album.blurhash !== ""
                    blurhash: album.blurhash
                    opacity: band.f
                }
                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        GradientStop { position: 0; color: "transparent" }
                        GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.4) }
                    }
                }
                RowLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 20
                    spacing: 20
                    opacity: band.f
                    Cover { side: 220 }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignBottom
                        spacing: 12
                        ColumnLayout {
                            spacing: 4
                            // Text, not Label: a Label reads as static text once a screen reader listens.
                            Text {
                                objectName: "albumTitle"
                                Accessible.role: Accessible.Heading
                                Accessible.name: text
                                Layout.fillWidth: true
                                text: album.title
                                textFormat: Text.PlainText
                                color: "white"
                                elide: Text.ElideRight
                                font.pixelSize: Math.round(page.font.pixelSize * 2.2)
                                font.weight: Font.Bold
                                style: Text.Raised
                                styleColor: Qt.rgba(0, 0, 0, 0.4)
                            }
                            Label {
                                objectName: "albumArtist"
                                Layout.fillWidth: true
                                text: album.artistName
                                textFormat: Text.PlainText
                                color: Qt.rgba(1, 1, 1, 0.9)
                                elide: Text.ElideRight
                                font.pixelSize: Math.round(page.font.pixelSize * 1.25)
                                font.weight: Font.Medium
                            }
                        }
                        Label {
                            objectName: "albumInfoLine"
                            Layout.fillWidth: true
                            text: album.infoLine
                            textFormat: Text.PlainText
                            color: Qt.rgba(1, 1, 1, 0.75)
                            font.weight: Font.Medium
                            elide: Text.ElideRight
                        }
                    }
                }
            }
            Rectangle { y: 300; width: parent.width; height: 1; color: page.palette.mid; opacity: 0.5 }
            Actions {
                backTo: wideHeaderRoot.view
                x: 20
                y: 301
                width: parent.width - 40
                height: 64
            }
        }
    }

    // "More by" the album artist: a row of the artist's other albums.
    Component {
        id: moreBySection
        Column {
            width: parent ? parent.width : 0
            topPadding: 12
            bottomPadding: 20
            spacing: 8
            Label {
                objectName: "albumMoreBy"
                x: 20
                topPadding: 12
                visible: album.otherAlbumCount > 0
                text: album.moreByTitle
                textFormat: Text.PlainText
                font.weight: Font.DemiBold
                opacity: 0.65
            }
            ListView {
                id: moreBy
                objectName: "albumMoreByList"
                x: 20
                width: parent.width - 40
                height: visible ? 150 + 60 : 0
                visible: album.otherAlbumCount > 0
                orientation: ListView.Horizontal
                spacing: 16
                clip: true
                model: album.otherAlbums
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
                    onActivated: if (page.routes) page.routes.navigate(page.routes.destination(Destination.Album, albumId, album.albumArtistId))
                }
            }
        }
    }
}
