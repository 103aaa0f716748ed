pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Library
import Sorvel.Style

// The collection page and the favourite-albums page: Play and Shuffle over the grid of albums, or the
// page's empty state.
Control {
    id: page
    padding: 0
    required property IconTable icons
    property RouteManager routes: null
    /// Makes the album grid's menu.
    required property PageModels models
    /// A CollectionPageModel or a FavoriteAlbumsPageModel.
    required property AlbumSetPageModel pageModel
    property string emptyTitle: qsTr("Nothing here")
    property string emptySymbol: "square.grid.2x2"
    property string emptyDescription: ""
    readonly property string heading: pageModel.title

    background: Rectangle { color: page.palette.base }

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

        AlbumGrid {
            id: grid
            objectName: "albumSetGrid"
            anchors.fill: parent
            anchors.leftMargin: Style.margin
            anchors.rightMargin: Style.margin
            visible: page.pageModel.state === AlbumSetPageModel.Albums
            model: page.pageModel.albums
            icons: page.icons
            models: page.models
            routes: page.routes
            secondaryTitle: "artist"
            // The title and Play and Shuffle ride at the head of the grid, over a spacer the grid makes
            // (Qt 6.4 makes no header from a component of a bound file).
            header: Qt.createComponent("ViewSpacer.qml", Component.PreferSynchronous, grid)
            Binding { target: grid.headerItem; property: "height"; value: setHeader.implicitHeight; when: grid.headerItem !== null }
            ColumnLayout {
                id: setHeader
                parent: grid.headerItem
                width: grid.width
                spacing: 0
                Label {
                    objectName: "pageTitle"
                    Layout.fillWidth: true
                    Layout.topMargin: Style.margin
                    text: page.heading
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Style.titleFont
                }
                PlayShuffleRow {
                    Layout.fillWidth: true
                    Layout.topMargin: Style.gap
                    Layout.bottomMargin: Style.gapLarge
                    icons: page.icons
                    onPlayRequested: page.pageModel.play()
                    onShuffleRequested: page.pageModel.shuffle()
                }
            }
        }
    }
}
