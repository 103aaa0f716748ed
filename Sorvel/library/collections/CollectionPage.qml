pragma ComponentBehavior: Bound
import QtQuick
import Sorvel.Shell
import Sorvel.Library

// One collection's albums (the model carries the collection's id).
AlbumSetPage {
    id: page
    property var activeView
    required property CollectionPageModel model
    emptySymbol: "square.grid.2x2"
    pageModel: page.model
}
