pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.Shell
import Sorvel.Library
import Sorvel.Tracks
import Sorvel.Style

// The Artists destination: every artist of the enabled libraries with an album; a row opens its page.
Control {
    id: page
    padding: 0
    background: Rectangle { color: page.palette.base }
    required property ArtistsScreenModel model
    property RouteManager routes: null
    required property IconTable icons
    property string heading: qsTr("Artists")

    contentItem: Item {
        ListView {
            id: list
            objectName: "artistsList"
            anchors.fill: parent
            anchors.topMargin: 8
            anchors.bottomMargin: 8
            visible: count > 0
            clip: true
            model: page.model.artists
            reuseItems: true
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
                titleRole: "name"
                onActivate: (row) => list.itemAtIndex(row).clicked()
            }
            delegate: ArtistRow {
                objectName: "artistRow"
                required property string artistId
                width: ListView.view.width
                focusPolicy: Qt.NoFocus
                highlighted: ListView.isCurrentItem && ListView.view.activeFocus
                onClicked: if (page.routes) page.routes.navigate(page.routes.destination(Destination.Artist, artistId))
            }
        }
        EmptyState {
            objectName: "artistsEmpty"
            anchors.fill: parent
            visible: list.count === 0
            icons: page.icons
            title: qsTr("No artists")
            symbol: "music.mic"
            description: qsTr("It looks like your library doesn't have any artists.")
        }
    }
}
