pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Library
import Sorvel.Tracks
import Sorvel.Style

// The page of one genre: the pages' header (a mosaic of its albums' covers, its name capitalised, the
// count of its albums and tracks, Play and Shuffle over all of its albums), then its albums in the
// enabled libraries; "No albums found" while no genre has the name.
Control {
    id: page
    padding: 0
    background: Rectangle { color: page.palette.base }
    /// The page model (PageModels.pageModel for the destination).
    required property GenrePageModel model
    required property PageModels models
    property RouteManager routes: null
    required property IconTable icons
    property string genreName
    readonly property string heading: genre.heading
    readonly property string navigationTitle: genre.heading

    readonly property GenrePageModel genre: page.model

    contentItem: ColumnLayout {
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            EmptyState {
                objectName: "genreNotFound"
                anchors.fill: parent
                visible: !page.genre.found
                icons: page.icons
                title: qsTr("No albums found")
                symbol: "magnifyingglass"
            }

            Flickable {
                id: flick
                objectName: "genreFlick"
                anchors.fill: parent
                visible: page.genre.found
                contentWidth: width
                contentHeight: column.implicitHeight + 2 * Style.margin
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollBar.vertical: StyleScrollBar {}

                ColumnLayout {
                    id: column
                    x: Style.margin
                    y: Style.margin
                    width: Math.max(0, Math.min(flick.width - 2 * Style.margin, Style.contentMaxWidth))
                    spacing: Style.gapLarge
                    PageHeader {
                        objectName: "genreHeader"
                        Layout.fillWidth: true
                        Layout.bottomMargin: Style.gapSmall
                        surface: page.palette.base
                        title: page.genre.heading
                        subtitle: page.genre.summary
                        // A genre has no entries of its own for a menu.
                        overflowVisible: false
                        playName: "playButton"
                        shuffleName: "shuffleButton"
                        onPlay: page.genre.play()
                        onShuffle: page.genre.shuffle()

                        CoverMosaic {
                            objectName: "genreCover"
                            anchors.fill: parent
                            covers: page.genre.covers
                            radius: Style.coverRadius
                            surface: page.palette.base
                            glyph: "media-album-cover"
                        }
                    }
                    AlbumGrid {
                        objectName: "genreAlbums"
                        Layout.fillWidth: true
                        Layout.preferredHeight: implicitHeight
                        scrolls: false
                        icons: page.icons
                        models: page.models
                        routes: page.routes
                        secondaryTitle: "artist"
                        model: page.genre.albums
                    }
                }
            }
        }
    }
}
