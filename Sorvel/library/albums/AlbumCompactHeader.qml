pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.Shell
import Sorvel.Library
import Sorvel.Tracks

// The track-list layout's compact header: the shared track list header with "More…" at its corner.
Item {
    id: compactHeader
    /// What it reads of the album page.
    required property AlbumPageContext context
    implicitHeight: trackListHeader.implicitHeight
    TrackListHeader {
        id: trackListHeader
        anchors.left: parent.left
        anchors.right: parent.right
        coverSource: compactHeader.context.album.artworkSource
        blurhash: compactHeader.context.album.blurhash
        title: compactHeader.context.album.title
        hasArtist: true
        artistId: compactHeader.context.album.albumArtistId
        artistName: compactHeader.context.album.artistName
        windowState: compactHeader.context.windowState
        routes: compactHeader.context.routes
    }
    ToolButton {
        id: compactMore
        objectName: "albumMoreButton"
        anchors.top: parent.top
        anchors.right: parent.right
        text: qsTr("More…")
        display: AbstractButton.IconOnly
        icon.name: compactHeader.context.icons.name("ellipsis")
        icon.color: compactHeader.palette.highlight
        Accessible.name: text
        onClicked: compactHeader.context.menu.popup(compactMore, 0, compactMore.height)
    }
}
