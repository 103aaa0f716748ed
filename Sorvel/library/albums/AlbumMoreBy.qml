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

// "More by" the album artist: a row of the artist's other albums, the album page's footer.
Column {
    id: moreBySection
    /// What it reads of the album page.
    required property AlbumPageContext context
    width: parent ? parent.width : 0
    topPadding: Style.gap
    bottomPadding: Style.margin
    spacing: Style.gapSmall
    Label {
        objectName: "albumMoreBy"
        x: Style.margin
        topPadding: Style.gap
        visible: moreBySection.context.album.otherAlbumCount > 0
        text: moreBySection.context.album.moreByTitle
        textFormat: Text.PlainText
        font: Style.headlineFont
    }
    ListView {
        id: moreBy
        objectName: "albumMoreByList"
        x: Style.margin
        width: parent.width - 2 * Style.margin
        height: visible ? 150 + 60 : 0
        visible: moreBySection.context.album.otherAlbumCount > 0
        orientation: ListView.Horizontal
        spacing: 16
        clip: true
        model: moreBySection.context.album.otherAlbums
        snapMode: ListView.SnapToItem
        ScrollBar.horizontal: StyleScrollBar {}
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
            icons: moreBySection.context.icons
            secondLine: yearLine
            onActivated: if (moreBySection.context.routes) moreBySection.context.routes.navigate(moreBySection.context.routes.destination(Destination.Album, albumId, moreBySection.context.album.albumArtistId))
        }
    }
}
