import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Library
import BlurhashImage

// The collection page and the favourite-albums page: Play and Shuffle over the grid of albums, or the
// page's empty state.
Control {
    id: page
    padding: 0
    required property IconTable icons
    property RouteManager routes: null
    /// A CollectionPageModel or a FavoriteAlbumsPageModel.
    required property QtObject pageModel
    property string emptyTitle: qsTr("Nothing here")
    property string emptySymbol: "square.grid.2x2"
    property string emptyDescription: ""
    readonly property string heading: pageModel.title

    contentItem: Item {
        EmptyState {
            objectName: "albumSetEmptyState"
            anchors.fill: parent
            visible: page.pageModel.state !== AlbumSetPageModel.Albums
            icons: page.icons
            title: page.pageModel.state === AlbumSetPageModel.NotFound ? qsTr("Collection not found") : page.emptyTitle
            symbol: page.emptySymbol
            description: page.pageModel.state === AlbumSetPageModel.NotFound
                         ? qsTr("Could not find the collection you're looking for.") : page.emptyDescription
        }

        AlbumSetGrid {
            id: grid
            objectName: "albumSetGrid"
            anchors.fill: parent
            visible: page.pageModel.state === AlbumSetPageModel.Albums
            icons: page.icons
            model: page.pageModel.albums
            onAlbumActivated: (albumId, artistId) => {
                if (page.routes)
                    page.routes.navigate(page.routes.destination(Destination.Album, albumId, artistId ? artistId : undefined))
            }
            header: RowLayout {
                width: grid.width
                height: 60
                spacing: 8
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "playButton"
                    text: qsTr("Play")
                    icon.name: page.icons.name("play.fill")
                    flat: true
                    onClicked: page.pageModel.play()
                }
                Button {
                    objectName: "shuffleButton"
                    text: qsTr("Shuffle")
                    icon.name: page.icons.name("shuffle")
                    flat: true
                    onClicked: page.pageModel.shuffle()
                }
                Item { Layout.fillWidth: true }
            }
        }
    }
}
