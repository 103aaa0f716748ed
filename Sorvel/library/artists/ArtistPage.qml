import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import BlurhashImage
import Sorvel.Shell
import Sorvel.Library

// The page of one artist: its backdrop (when it has one) as a header that stays on top, stretches
// when pulled and fades as it scrolls away; then Play and Shuffle, the top songs, the artist's albums
// and the albums it appears on. A spinner alone while the store has no row of the artist.
Control {
    id: page
    padding: 0
    background: Rectangle { color: page.palette.base }
    property QtObject appState: null
    property RouteManager routes: null
    required property IconTable icons
    property string artistId
    readonly property string heading: artist.found ? artist.name : ""
    // Without a backdrop the toolbar carries the name; with one, the header does.
    readonly property string navigationTitle: artist.found && !artist.hasBackdrop ? artist.name : ""
    readonly property bool regular: width >= 700
    readonly property real headerHeight: artist.hasBackdrop ? (regular ? 350 : 250) : 0
    // The header's visible share: 1 at rest, 0 once scrolled away, above 1 while pulled down.
    readonly property real visibleRatio: headerHeight > 0 ? (headerHeight - flick.contentY) / headerHeight : 0
    readonly property real fade: artist.fade(visibleRatio)

    ArtistPageModel {
        id: artist
        objectName: "artistPageModel"
        appState: page.appState
        artistId: page.artistId
    }

    contentItem: Item {
        BusyIndicator {
            objectName: "artistLoading"
            anchors.centerIn: parent
            running: !artist.found
            visible: running
        }

        Flickable {
            id: flick
            objectName: "artistFlick"
            anchors.fill: parent
            visible: artist.found
            contentWidth: width
            contentHeight: page.headerHeight + sections.implicitHeight + 32
            boundsBehavior: Flickable.DragOverBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            // The header sits at the top of the content; pulled down, it stays at the top of the view and grows.
            Item {
                id: header
                objectName: "artistHeader"
                visible: page.headerHeight > 0
                y: Math.min(0, flick.contentY)
                width: flick.width
                height: page.headerHeight - Math.min(0, flick.contentY)
                clip: true

                Rectangle {
                    anchors.fill: parent
                    color: Qt.rgba(page.palette.base.r, page.palette.base.g, page.palette.base.b, 0.85)
                }
                BlurhashImage {
                    objectName: "artistBackdrop"
                    anchors.fill: parent
                    source: artist.backdropSource
                    blurhash: artist.backdropBlurhash
                    opacity: page.fade
                }
                Rectangle {
                    anchors.fill: parent
                    opacity: page.fade
                    gradient: Gradient {
                        GradientStop { position: 0; color: "transparent" }
                        GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.4) }
                    }
                }
                // Text, not Label: a Label reads as static text once a screen reader listens.
                Text {
                    objectName: "artistHeaderName"
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 20
                    text: artist.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "white"
                    opacity: page.fade
                    font.pixelSize: Math.round(page.font.pixelSize * 2.2)
                    font.bold: true
                    style: Text.Raised
                    styleColor: Qt.rgba(0, 0, 0, 0.4)
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: page.palette.mid
                }
            }

            ColumnLayout {
                id: sections
                y: page.headerHeight + 16
                width: flick.width
                spacing: 16

                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    spacing: 12
                    PlayShuffleRow {
                        Layout.fillWidth: true
                        icons: page.icons
                        onPlayRequested: artist.play()
                        onShuffleRequested: artist.shuffle()
                    }
                    ToolButton {
                        id: more
                        objectName: "artistMore"
                        icon.name: page.icons.name("ellipsis")
                        display: AbstractButton.IconOnly
                        text: qsTr("More…")
                        Accessible.name: text
                        ToolTip.visible: hovered
                        ToolTip.text: text
                        onClicked: moreMenu.popup(more, 0, more.height)
                        Menu {
                            id: moreMenu
                            objectName: "artistMoreMenu"
                            MenuItem {
                                objectName: "artistDownload"
                                text: artist.markedForDownload ? qsTr("Remove downloads") : qsTr("Download")
                                icon.name: page.icons.name(artist.markedForDownload ? "checkmark.circle" : "arrow.down.circle")
                                onTriggered: artist.markedForDownload ? confirmRemove.open() : artist.download()
                            }
                            MenuSeparator {}
                            MenuItem {
                                text: qsTr("Instant mix")
                                icon.name: page.icons.name("dot.radiowaves.left.and.right")
                                onTriggered: artist.instantMix()
                            }
                        }
                    }
                }

                ColumnLayout {
                    objectName: "topSongsSection"
                    Layout.fillWidth: true
                    spacing: 8
                    visible: topSongs.count > 0
                    Label {
                        Layout.leftMargin: 16
                        text: qsTr("Top Songs")
                        font.pixelSize: Math.round(page.font.pixelSize * 1.4)
                        font.bold: true
                    }
                    TopSongsGrid {
                        id: topSongs
                        objectName: "topSongs"
                        Layout.fillWidth: true
                        Layout.preferredHeight: implicitHeight
                        icons: page.icons
                        page: artist
                        model: artist.topSongs
                    }
                }

                ColumnLayout {
                    objectName: "albumsSection"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    spacing: 8
                    visible: albumGrid.count > 0
                    Label {
                        text: qsTr("Albums")
                        font.pixelSize: Math.round(page.font.pixelSize * 1.4)
                        font.bold: true
                    }
                    AlbumGrid {
                        id: albumGrid
                        scrolls: false
                        icons: page.icons
                        appState: page.appState
                        secondaryTitle: "year"
                        Layout.fillWidth: true
                        Layout.preferredHeight: implicitHeight
                        model: artist.albums
                        routes: page.routes
                    }
                }

                ColumnLayout {
                    objectName: "appearsOnSection"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    spacing: 8
                    visible: appearsGrid.count > 0
                    Label {
                        text: qsTr("Appears on")
                        font.pixelSize: Math.round(page.font.pixelSize * 1.4)
                        font.bold: true
                    }
                    AlbumGrid {
                        id: appearsGrid
                        scrolls: false
                        icons: page.icons
                        appState: page.appState
                        secondaryTitle: "year"
                        Layout.fillWidth: true
                        Layout.preferredHeight: implicitHeight
                        model: artist.appearsOn
                        routes: page.routes
                    }
                }
            }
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
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: { artist.removeDownloads(); confirmRemove.close() }
            }
            Button {
                text: qsTr("Cancel")
                Accessible.name: text
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: confirmRemove.close()
            }
        }
    }
}
