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

// The wide layout's header: a 300 high band of cover, name, artist, info line, Play, Shuffle, "More…"
// and the album's heart, which fades as it scrolls away and stretches as the list is pulled down.
Item {
    id: wideHeaderRoot
    readonly property AlbumWideLayout view: ListView.view as AlbumWideLayout
    /// What it reads of the album page: the list's.
    readonly property AlbumPageContext context: view ? view.context : null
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
        readonly property real f: wideHeaderRoot.context.fade(wideHeaderRoot.view ? wideHeaderRoot.view.headerShare : 1)

        PageHeader {
            id: albumHeader
            objectName: "albumHeader"
            x: Style.margin
            width: wideHeaderRoot.context.columnWidth(band.width)
            anchors.bottom: parent.bottom
            // At the band's foot, 20 above its edge; a pull grows the room above it.
            anchors.bottomMargin: 20
            opacity: band.f
            coverSize: Style.headerCoverMax
            surface: wideHeaderRoot.palette.base
            title: wideHeaderRoot.context.album.title
            subtitle: wideHeaderRoot.context.album.artistName
            detail: wideHeaderRoot.context.album.infoLine
            backTo: wideHeaderRoot.view
            playName: "albumPlayButton"
            shuffleName: "albumShuffleButton"
            overflowName: "albumMoreButton"
            overflowText: qsTr("More…")
            onPlay: wideHeaderRoot.context.album.play()
            onShuffle: wideHeaderRoot.context.album.shuffle()
            onOverflow: (button) => wideHeaderRoot.context.menu.popup(button, 0, button.height)
            extraButtons: FavouriteButton {
                objectName: "albumFavoriteButton"
                favourite: wideHeaderRoot.context.album.favorite
                onClicked: wideHeaderRoot.context.album.toggleFavorite()
            }

            BlurhashImage {
                objectName: "albumPageCover"
                anchors.fill: parent
                source: wideHeaderRoot.context.album.artworkSource
                blurhash: wideHeaderRoot.context.album.blurhash
            }
        }
    }
}
