pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Library
import Sorvel.Style

// Home: quick play, recently added albums, continue listening, a random album, recent playlists and
// favourite albums in one vertical scroll. When the enabled libraries change, the sections are made
// anew (a new delegate of a one-row Repeater, so new queries over the new scope, a new pick and the
// top of the page; a Loader would refuse a bound file's component in Qt 6.4).
// "Refresh" in the section's toolbar and F5 run the library refresh.
Control {
    id: page
    padding: 0
    property var activeView
    property IconTable icons
    /// The page model (PageModels.pageModel for Home) and the maker of its sections.
    required property HomeScreen model
    required property PageModels models
    property RouteManager routes: null
    property string heading: qsTr("Home")
    readonly property HomeScreen screen: page.model

    objectName: "homePage"

    background: Rectangle { color: page.palette.base }

    /// The section's toolbar shows it: the library refresh, named, with its key.
    readonly property Component toolbarItem: Component {
        ToolbarButton {
            objectName: "homeRefreshButton"
            display: AbstractButton.TextBesideIcon
            icon.name: page.icons ? page.icons.name("arrow.clockwise.circle") : ""
            text: qsTr("Refresh")
            shortcut: "F5"
            focusPolicy: Qt.TabFocus
            enabled: !page.screen.refreshing
            onClicked: page.screen.refresh()
        }
    }

    function open(destination) {
        if (page.routes)
            page.routes.navigate(destination)
    }

    Shortcut {
        sequences: ["F5"]
        enabled: page.visible
        onActivated: page.screen.refresh()
    }

    contentItem: FocusScope {
        objectName: "homeContent"
        Repeater {
            model: [page.screen.generation]
            delegate: sectionsView
        }
    }

    Component {
        id: sectionsView
        Flickable {
            id: flick
            objectName: "homeFlickable"
            property int generation: page.screen.generation
            anchors.fill: parent
            contentWidth: width
            contentHeight: column.implicitHeight + 32
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: StyleScrollBar {}

            // Made anew with each generation of the page, and gone with it.
            readonly property HomeSections sections: page.models.homeSections(flick)

            // The keyboard reaching an item out of sight scrolls it in (a strip shows itself whole).
            Connections {
                target: page.Window.window
                function onActiveFocusItemChanged() { flick.revealFocus() }
            }
            function revealFocus() {
                const item = page.Window.activeFocusItem
                let inside = false
                for (let i = item; i && !inside; i = i.parent)
                    inside = i === flick.contentItem
                if (!inside)
                    return
                const top = item.mapToItem(flick.contentItem, 0, 0).y
                if (top < flick.contentY)
                    flick.contentY = Math.max(0, top - 8)
                else if (top + item.height > flick.contentY + flick.height)
                    flick.contentY = Math.min(Math.max(0, flick.contentHeight - flick.height),
                                              top + item.height - flick.height + 8)
            }

            /// Up and Down on a strip move to the nearest strip above or below that shows tiles.
            function moveFromStrip(strip, direction) {
                const strips = [recentlyAddedStrip, continueListeningStrip, recentPlaylistsStrip.item,
                                favoriteAlbumsStrip.item].filter(s => s && s.visible && s.count > 0
                                                                    && (!s.parent || s.parent.visible))
                const at = strips.indexOf(strip)
                const next = strips[at + direction]
                if (next)
                    next.takeFocus()
            }

            ColumnLayout {
                id: column
                y: Style.gapLarge
                width: flick.width
                spacing: 24

                QuickPlayRow {
                    Layout.fillWidth: true
                    icons: page.icons
                    quickPlay: flick.sections.quickPlay
                }

                // Shown also when empty.
                HomeStrip {
                    id: recentlyAddedStrip
                    objectName: "recentlyAddedStrip"
                    onLeaveRequested: (direction) => flick.moveFromStrip(recentlyAddedStrip, direction)
                    Layout.fillWidth: true
                    title: qsTr("Recently added albums")
                    pageFlickable: flick
                    model: flick.sections.recentlyAdded
                    stripHeight: 204
                    delegate: CoverTile {
                        required property var model
                        required property int index
                        objectName: "recentlyAddedTile"
                        keyboardFocus: ListView.isCurrentItem && ListView.view.activeFocus
                        title: model.title ?? ""
                        subtitle: model.subtitle ?? ""
                        artwork: model.artwork ?? ""
                        blurhash: model.blurhash ?? ""
                        onActivated: page.open(flick.sections.recentlyAdded.destination(index))
                    }
                }

                HomeStrip {
                    id: continueListeningStrip
                    objectName: "continueListeningStrip"
                    onLeaveRequested: (direction) => flick.moveFromStrip(continueListeningStrip, direction)
                    Layout.fillWidth: true
                    visible: count > 0
                    title: qsTr("Continue listening")
                    pageFlickable: flick
                    model: flick.sections.continueListening
                    stripHeight: 280
                    tileWidth: 220
                    delegate: HistoryCard {
                        required property var model
                        required property int index
                        objectName: "historyCard"
                        keyboardFocus: ListView.isCurrentItem && ListView.view.activeFocus
                        kind: model.kind ?? ""
                        title: model.title ?? ""
                        artwork: model.artwork ?? ""
                        blurhash: model.blurhash ?? ""
                        icons: page.icons
                        onActivated: page.open(flick.sections.continueListening.destination(index))
                        onPlayClicked: flick.sections.continueListening.play(index)
                        onShuffleClicked: flick.sections.continueListening.shuffle(index)
                    }
                }

                // Below the fold: made after the first frame, so the page shows sooner. Each holder
                // shows once its section is made and has something to show.
                LaterSection {
                    objectName: "randomAlbumSection"
                    Layout.fillWidth: true
                    visible: item !== null && flick.sections.randomAlbum !== null && flick.sections.randomAlbum.available
                    section: RandomAlbumCard {
                        icons: page.icons
                        album: flick.sections.randomAlbum
                        onOpened: page.open(flick.sections.randomAlbum.destination())
                    }
                }

                LaterSection {
                    id: recentPlaylistsStrip
                    objectName: "recentPlaylistsStrip"
                    readonly property int count: item ? (item as HomeStrip).count : 0
                    Layout.fillWidth: true
                    visible: count > 0
                    section: HomeStrip {
                        title: qsTr("Recent playlists")
                        onLeaveRequested: (direction) => flick.moveFromStrip(recentPlaylistsStrip.item, direction)
                        pageFlickable: flick
                        model: flick.sections.recentPlaylists
                        stripHeight: 180
                        delegate: CoverTile {
                            required property var model
                            required property int index
                            objectName: "recentPlaylistTile"
                            keyboardFocus: ListView.isCurrentItem && ListView.view.activeFocus
                            title: model.title ?? ""
                            artwork: model.artwork ?? ""
                            blurhash: model.blurhash ?? ""
                            covers: model.covers ?? []
                            onActivated: page.open(flick.sections.recentPlaylists.destination(index))
                        }
                    }
                }

                LaterSection {
                    id: favoriteAlbumsStrip
                    objectName: "favoriteAlbumsStrip"
                    readonly property int count: item ? (item as HomeStrip).count : 0
                    Layout.fillWidth: true
                    visible: count > 0
                    section: HomeStrip {
                        title: qsTr("Favorite albums")
                        onLeaveRequested: (direction) => flick.moveFromStrip(favoriteAlbumsStrip.item, direction)
                        pageFlickable: flick
                        model: flick.sections.favoriteAlbums
                        stripHeight: 204
                        delegate: CoverTile {
                            required property var model
                            required property int index
                            objectName: "favoriteAlbumTile"
                            keyboardFocus: ListView.isCurrentItem && ListView.view.activeFocus
                            title: model.title ?? ""
                            subtitle: model.subtitle ?? ""
                            artwork: model.artwork ?? ""
                            blurhash: model.blurhash ?? ""
                            onActivated: page.open(flick.sections.favoriteAlbums.destination(index))
                        }
                    }
                }
            }
        }
    }
}
