pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import BlurhashImage
import Sorvel.Shell
import Sorvel.Library
import Sorvel.Style

// The page of one artist: a header (its picture, name, the count of its albums, Play, Shuffle and
// "More…"), then the top songs (a shelf that scrolls sideways, with arrow buttons), the artist's albums
// and the albums it appears on, in the readable column. A spinner alone while the store has no row of
// the artist.
Control {
    id: page
    padding: 0
    background: Rectangle { color: page.palette.base }
    /// The page model (PageModels.pageModel for the destination).
    required property ArtistPageModel model
    required property PageModels models
    property RouteManager routes: null
    required property IconTable icons
    property string artistId
    readonly property string heading: artist.found ? artist.name : ""
    /// The header names the artist at rest: the toolbar takes the name up once the header has scrolled
    /// away.
    readonly property bool headerScrolledAway: flick.contentY >= sections.y + header.y + header.height
    readonly property string navigationTitle: headerScrolledAway ? heading : ""
    /// The readable column: the sections' width inside the margins.
    readonly property real columnWidth: Math.max(0, Math.min(flick.width - 2 * Style.margin, Style.contentMaxWidth))

    readonly property ArtistPageModel artist: page.model

    contentItem: Item {
        BusyIndicator {
            objectName: "artistLoading"
            anchors.centerIn: parent
            running: !page.artist.found
            visible: running
        }

        Flickable {
            id: flick
            objectName: "artistFlick"
            anchors.fill: parent
            visible: page.artist.found
            contentWidth: width
            contentHeight: sections.implicitHeight + 2 * Style.margin
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: StyleScrollBar {}

            ColumnLayout {
                id: sections
                x: Style.margin
                y: Style.margin
                width: page.columnWidth
                spacing: Style.margin

                PageHeader {
                    id: header
                    objectName: "artistHeader"
                    Layout.fillWidth: true
                    coverSize: Style.headerCoverMin
                    surface: page.palette.base
                    title: page.artist.name
                    subtitle: albumGrid.count > 0 ? (albumGrid.count === 1 ? qsTr("1 album") : qsTr("%1 albums").arg(albumGrid.count)) : ""
                    playName: "playButton"
                    shuffleName: "shuffleButton"
                    overflowName: "artistMore"
                    overflowText: qsTr("More…")
                    onPlay: page.artist.play()
                    onShuffle: page.artist.shuffle()
                    onOverflow: (button) => moreMenu.popup(button, 0, button.height)

                    // Round, as artists are everywhere they show as people (the search suggestions).
                    BlurhashImage {
                        objectName: "artistPicture"
                        anchors.fill: parent
                        source: page.artist.artworkSource
                        blurhash: page.artist.artworkBlurhash
                        radius: width / 2
                    }
                }

                ColumnLayout {
                    objectName: "topSongsSection"
                    Layout.fillWidth: true
                    spacing: Style.gapSmall
                    visible: topSongs.count > 0
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: Style.unit
                        Label {
                            objectName: "topSongsHeading"
                            Layout.fillWidth: true
                            text: qsTr("Top Songs")
                            font: Style.headlineFont
                        }
                        // The shelf runs past the column: the arrows page it by what it shows.
                        ToolbarButton {
                            objectName: "topSongsBack"
                            visible: topSongs.interactive
                            enabled: topSongs.contentX > topSongs.originX
                            text: qsTr("Previous songs")
                            icon.name: "go-previous"
                            onClicked: topSongs.scrollColumns(-1)
                        }
                        ToolbarButton {
                            objectName: "topSongsForward"
                            visible: topSongs.interactive
                            enabled: topSongs.contentX < topSongs.originX + topSongs.contentWidth - topSongs.width
                            text: qsTr("Next songs")
                            icon.name: "go-next"
                            onClicked: topSongs.scrollColumns(1)
                        }
                    }
                    Item {
                        Layout.fillWidth: true
                        Layout.preferredHeight: topSongs.implicitHeight
                        // The grid keeps its own margin before the first column, outside the column's
                        // edge: the songs line up with the headings.
                        TopSongsGrid {
                            id: topSongs
                            objectName: "topSongs"
                            x: -leadingMargin
                            width: wholeColumnsWidth(parent.width + 2 * leadingMargin)
                            height: parent.height
                            icons: page.icons
                            page: page.artist
                            model: page.artist.topSongs
                        }
                    }
                }

                ColumnLayout {
                    objectName: "albumsSection"
                    Layout.fillWidth: true
                    spacing: Style.gapSmall
                    visible: albumGrid.count > 0
                    Label {
                        text: qsTr("Albums")
                        font: Style.headlineFont
                    }
                    AlbumGrid {
                        id: albumGrid
                        scrolls: false
                        icons: page.icons
                        models: page.models
                        secondaryTitle: "year"
                        Layout.fillWidth: true
                        Layout.preferredHeight: implicitHeight
                        model: page.artist.albums
                        routes: page.routes
                    }
                }

                ColumnLayout {
                    objectName: "appearsOnSection"
                    Layout.fillWidth: true
                    spacing: Style.gapSmall
                    visible: appearsGrid.count > 0
                    Label {
                        text: qsTr("Appears on")
                        font: Style.headlineFont
                    }
                    AlbumGrid {
                        id: appearsGrid
                        scrolls: false
                        icons: page.icons
                        models: page.models
                        secondaryTitle: "year"
                        Layout.fillWidth: true
                        Layout.preferredHeight: implicitHeight
                        model: page.artist.appearsOn
                        routes: page.routes
                    }
                }
            }
        }
    }

    StyleMenu {
        id: moreMenu
        objectName: "artistMoreMenu"
        StyleMenuItem {
            objectName: "artistDownload"
            text: page.artist.markedForDownload ? qsTr("Remove downloads") : qsTr("Download")
            icon.name: page.icons.name(page.artist.markedForDownload ? "checkmark.circle" : "arrow.down.circle")
            onTriggered: page.artist.markedForDownload ? confirmRemove.open() : page.artist.download()
        }
        MenuSeparator {}
        StyleMenuItem {
            text: qsTr("Instant mix")
            icon.name: page.icons.name("dot.radiowaves.left.and.right")
            onTriggered: page.artist.instantMix()
        }
    }

    Dialog {
        id: confirmRemove
        objectName: "removeDownloadsAlert"
        anchors.centerIn: Overlay.overlay
        modal: true
        title: qsTr("Remove downloads")
        width: 480
        Label {
            width: parent.width
            wrapMode: Text.WordWrap
            text: qsTr("This will remove all downloaded albums from this artist. You can still stream them.")
        }
        footer: DialogButtonBox {
            Button {
                text: qsTr("Remove downloads")
                Accessible.name: text
                DialogButtonBox.buttonRole: Dialog.DestructiveRole
                onClicked: { page.artist.removeDownloads(); confirmRemove.close() }
            }
            Button {
                text: qsTr("Cancel")
                Accessible.name: text
                DialogButtonBox.buttonRole: Dialog.RejectRole
                onClicked: confirmRemove.close()
            }
        }
    }
}
