import QtQuick
import Sorvel.Shell
import Sorvel.Library

// One collection's albums.
AlbumSetPage {
    id: page
    property var activeView
    emptySymbol: "square.grid.2x2"
    pageModel: CollectionPageModel {
        appState: page.appState
        collectionId: page.activeView ? page.activeView.id : ""
    }
}
