pragma ComponentBehavior: Bound
import QtQuick
import Sorvel.Library

// The wide layout's footer: "More by", reading the page through the list that makes it.
Item {
    id: footer
    readonly property AlbumWideLayout view: ListView.view as AlbumWideLayout
    width: footer.view ? footer.view.width : 0
    implicitHeight: moreBy.implicitHeight
    height: implicitHeight
    AlbumMoreBy {
        id: moreBy
        width: parent.width
        context: footer.view ? footer.view.context : null
    }
}
