pragma ComponentBehavior: Bound
import QtQuick
import Sorvel.Shell
import Sorvel.Library

// The favourite albums of the enabled libraries, newest first.
AlbumSetPage {
    id: page
    property var activeView
    required property FavoriteAlbumsPageModel model
    emptySymbol: "heart.circle.dotted"
    emptyDescription: qsTr("You will find all your favorite albums here later.")
    pageModel: page.model
}
