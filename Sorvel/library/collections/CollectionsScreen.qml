pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Library
import Sorvel.Style

// The Collections screen: the favourite albums first, then every collection by sort name with the
// mosaic of its albums' covers and its length; a row opens its page. Collections without albums are
// listed only while the menu says so.
Control {
    id: screen
    padding: 0
    property var activeView
    property IconTable icons
    /// The page model (PageModels.pageModel for the destination).
    required property CollectionsScreenModel model
    property RouteManager routes: null
    readonly property string heading: qsTr("Collections")

    readonly property CollectionsScreenModel screenModel: screen.model

    function open(destination) {
        if (screen.routes)
            screen.routes.navigate(destination)
    }

    /// The section's toolbar shows it: the menu that shows or hides the empty collections.
    readonly property Component toolbarItem: toolbarParts.button
    ShowEmptyToolbarItem {
        id: toolbarParts
        buttonName: "collectionsMoreButton"
        icons: screen.icons
        toggleText: screen.screenModel.toggleText
        onToggled: screen.screenModel.toggleShowEmpty()
    }

    background: Rectangle { color: screen.palette.base }

    contentItem: ColumnLayout {
        spacing: 0

        EmptyState {
            objectName: "collectionsEmptyState"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: screen.screenModel.empty
            icons: screen.icons
            title: qsTr("No collections")
            symbol: "square.grid.2x2"
            description: qsTr("It looks like your library doesn't have any collections.")
        }

        ListView {
            id: list
            objectName: "collectionsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !screen.screenModel.empty
            clip: true
            topMargin: Style.gapSmall
            model: screen.screenModel.collections
            keyNavigationEnabled: true
            focus: true
            ScrollBar.vertical: StyleScrollBar {}
            Keys.onReturnPressed: if (currentItem) (currentItem as CollectionRow).activate()

            // The favourite albums' row rides at the head of the list, over a spacer the list makes
            // (Qt 6.4 makes no header from a component of a bound file).
            header: Qt.createComponent("ViewSpacer.qml", Component.PreferSynchronous, list)
            Binding { target: list.headerItem; property: "height"; value: favoriteAlbumsRow.height; when: list.headerItem !== null }
            CollectionRow {
                id: favoriteAlbumsRow
                objectName: "favoriteAlbumsRow"
                parent: list.headerItem
                width: list.width
                icons: screen.icons
                title: qsTr("Favorite albums")
                subtitle: screen.screenModel.favoriteSubtitle
                // The favourites keep their heart, on their pink tile.
                glyph: screen.icons ? screen.icons.name("heart.fill") : ""
                tileColor: Style.tileFavouriteAlbums
                tileInk: Style.onTile
                onActivated: screen.open(screen.routes.destination(Destination.FavoriteAlbums))
            }

            delegate: CollectionRow {
                required property int index
                required property string collectionId
                required property string name
                required property string duration
                required covers
                required property var model
                objectName: "collectionRow_" + index
                width: ListView.view.width
                icons: screen.icons
                title: name
                subtitle: model.subtitle
                detail: duration
                glyph: screen.icons ? screen.icons.name("square.grid.2x2.fill") : ""
                // Without covers, the collections' green tile.
                tileColor: Style.tileCollection
                tileInk: Style.onTile
                highlighted: ListView.isCurrentItem && list.activeFocus
                onActivated: screen.open(screen.routes.destination(Destination.Collection, collectionId))
            }
        }
    }
}
