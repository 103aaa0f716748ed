import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Library

// Home: quick play, recently added albums, continue listening, a random album, recent playlists and
// favourite albums in one vertical scroll. When the enabled libraries change, the sections are made
// anew (a new Loader item, so new queries over the new scope, a new pick and the top of the page).
// The refresh button and F5 run the library refresh.
Control {
    id: page
    padding: 0
    property var activeView
    property IconTable icons
    property QtObject appState: null
    property RouteManager routes: null
    property string heading: qsTr("Home")
    readonly property HomeScreen screen: screen

    objectName: "homePage"

    background: Rectangle { color: page.palette.base }

    function open(destination) {
        if (page.routes)
            page.routes.navigate(destination)
    }

    HomeScreen {
        id: screen
        appState: page.appState
        onGenerationChanged: {
            content.active = false
            content.active = true
        }
    }

    Shortcut {
        sequences: ["F5"]
        enabled: page.visible
        onActivated: screen.refresh()
    }

    contentItem: Loader {
        id: content
        objectName: "homeContent"
        sourceComponent: sectionsView
    }

    Component {
        id: sectionsView
        Flickable {
            id: flick
            objectName: "homeFlickable"
            property int generation: screen.generation
            contentWidth: width
            contentHeight: column.implicitHeight + 32
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            HomeSections {
                id: sections
                appState: page.appState
            }

            ColumnLayout {
                id: column
                y: 16
                width: flick.width
                spacing: 24

                QuickPlayRow {
                    Layout.fillWidth: true
                    icons: page.icons
                    quickPlay: sections.quickPlay
                    refreshing: screen.refreshing
                    onRefreshRequested: screen.refresh()
                }

                // Shown also when empty.
                HomeStrip {
                    objectName: "recentlyAddedStrip"
                    Layout.fillWidth: true
                    title: qsTr("Recently added albums")
                    pageFlickable: flick
                    model: sections.recentlyAdded
                    stripHeight: 204
                    delegate: CoverTile {
                        required property var model
                        required property int index
                        objectName: "recentlyAddedTile"
                        title: model.title ?? ""
                        subtitle: model.subtitle ?? ""
                        artwork: model.artwork ?? ""
                        blurhash: model.blurhash ?? ""
                        onActivated: page.open(sections.recentlyAdded.destination(index))
                    }
                }

                HomeStrip {
                    objectName: "continueListeningStrip"
                    Layout.fillWidth: true
                    visible: count > 0
                    title: qsTr("Continue listening")
                    pageFlickable: flick
                    model: sections.continueListening
                    stripHeight: 280
                    delegate: HistoryCard {
                        required property var model
                        required property int index
                        objectName: "historyCard"
                        kind: model.kind ?? ""
                        title: model.title ?? ""
                        artwork: model.artwork ?? ""
                        blurhash: model.blurhash ?? ""
                        icons: page.icons
                        onActivated: page.open(sections.continueListening.destination(index))
                        onPlayClicked: sections.continueListening.play(index)
                        onShuffleClicked: sections.continueListening.shuffle(index)
                    }
                }

                // Below the fold: made after the first frame, so the page shows sooner. Each holder
                // shows once its section is made and has something to show.
                Loader {
                    objectName: "randomAlbumSection"
                    Layout.fillWidth: true
                    asynchronous: true
                    visible: item !== null && sections.randomAlbum !== null && sections.randomAlbum.available
                    sourceComponent: RandomAlbumCard {
                        icons: page.icons
                        album: sections.randomAlbum
                        onOpened: page.open(sections.randomAlbum.destination())
                    }
                }

                Loader {
                    objectName: "recentPlaylistsStrip"
                    readonly property int count: item ? item.count : 0
                    Layout.fillWidth: true
                    asynchronous: true
                    visible: count > 0
                    sourceComponent: HomeStrip {
                        title: qsTr("Recent playlists")
                        pageFlickable: flick
                        model: sections.recentPlaylists
                        stripHeight: 180
                        delegate: CoverTile {
                            required property var model
                            required property int index
                            objectName: "recentPlaylistTile"
                            title: model.title ?? ""
                            artwork: model.artwork ?? ""
                            blurhash: model.blurhash ?? ""
                            onActivated: page.open(sections.recentPlaylists.destination(index))
                        }
                    }
                }

                Loader {
                    objectName: "favoriteAlbumsStrip"
                    readonly property int count: item ? item.count : 0
                    Layout.fillWidth: true
                    asynchronous: true
                    visible: count > 0
                    sourceComponent: HomeStrip {
                        title: qsTr("Favorite albums")
                        pageFlickable: flick
                        model: sections.favoriteAlbums
                        stripHeight: 204
                        delegate: CoverTile {
                            required property var model
                            required property int index
                            objectName: "favoriteAlbumTile"
                            title: model.title ?? ""
                            subtitle: model.subtitle ?? ""
                            artwork: model.artwork ?? ""
                            blurhash: model.blurhash ?? ""
                            onActivated: page.open(sections.favoriteAlbums.destination(index))
                        }
                    }
                }
            }
        }
    }
}
