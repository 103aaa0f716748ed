pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.Shell
import Sorvel.Library
import Sorvel.Tracks
import Sorvel.Style

// The Genres destination: the genres of the enabled libraries by name; a row opens the genre's page.
Control {
    id: page
    padding: 0
    background: Rectangle { color: page.palette.base }
    /// The page model (PageModels.pageModel for the destination).
    required property GenresScreenModel model
    property RouteManager routes: null
    required property IconTable icons
    property string heading: qsTr("Genres")

    readonly property GenresScreenModel screen: page.model

    contentItem: ListView {
        id: list
        objectName: "genresList"
        clip: true
        model: page.screen.genres
        reuseItems: true
        topMargin: 8
        bottomMargin: 8
        currentIndex: -1
        activeFocusOnTab: true
        keyNavigationEnabled: false
        Accessible.role: Accessible.List
        Accessible.name: page.heading
        ScrollBar.vertical: StyleScrollBar {}
        Keys.onPressed: (event) => listKeys.press(event)
        ListKeys {
            id: listKeys
            view: list
            titleRole: "title"
            onActivate: (row) => list.itemAtIndex(row).clicked()
        }
        delegate: ListRow {
            id: genreRow
            objectName: "genreRow"
            required property string name
            required property string title
            width: ListView.view.width
            leftPadding: 24
            text: title
            highlighted: ListView.isCurrentItem && ListView.view.activeFocus
            Accessible.name: title
            // The genre's name is text, never markup (the style's label would read tags).
            contentItem: Label {
                text: genreRow.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: if (page.routes) page.routes.navigate(page.routes.destination(Destination.Genre, name))
        }
    }
}
