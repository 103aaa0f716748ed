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

// The album page's track-list layout: the shared track list under a compact header.
TrackList {
    id: albumTrackList
    /// What it reads of the album page.
    required property AlbumPageContext context
    objectName: "albumTrackListLayout"
    model: albumTrackList.context.models.trackList(albumTrackList)
    menuModel: albumTrackList.context.models.trackMenu(albumTrackList)
    icons: albumTrackList.context.icons
    source: TrackListModel.Album
    sourceId: albumTrackList.context.album.albumId
    showTrackNumber: albumTrackList.context.album.showTrackNumber
    showArtistLabel: albumTrackList.context.album.showArtistLabel
    allowGroupingByMovement: albumTrackList.context.album.groupByMovement
    highlightedTrackId: albumTrackList.context.activeView && albumTrackList.context.activeView.highlightedTrackId ? albumTrackList.context.activeView.highlightedTrackId : ""
    releaseYear: albumTrackList.context.album.releaseYear
    // The page plays: from the row's position in the page's order.
    playsOnActivate: false
    onTrackActivated: (trackId, position) => albumTrackList.context.album.playFrom(position)
    onPlay: albumTrackList.context.album.play()
    onShuffle: albumTrackList.context.album.shuffle()
    header: Component { AlbumCompactHeader { context: albumTrackList.context } }
    // "More…" and the favourite heart beside Shuffle, as in the wide header.
    quickPlayTools: Component {
        Row {
            spacing: Style.gapSmall
            ToolbarButton {
                id: compactMore
                objectName: "albumMoreButton"
                text: qsTr("More…")
                icon.name: albumTrackList.context.icons.name("ellipsis")
                onClicked: albumTrackList.context.menu.popup(compactMore, 0, compactMore.height)
            }
            FavouriteButton {
                objectName: "albumFavoriteButton"
                favourite: albumTrackList.context.album.favorite
                onClicked: albumTrackList.context.album.toggleFavorite()
            }
        }
    }
    footer: Component { AlbumMoreBy { context: albumTrackList.context } }
}
