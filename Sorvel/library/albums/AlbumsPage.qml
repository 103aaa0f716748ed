pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Library
import Sorvel.Style

// The Albums destination: every album of the enabled libraries as a grid, in the order of the sort
// menu in the section's toolbar (stored, so every Albums screen shows the same order); "No albums" when
// there is none.
Control {
    id: page
    padding: 0
    property var activeView
    property IconTable icons
    /// The page model (PageModels.pageModel for the destination).
    required property AlbumsScreenModel model
    required property PageModels models
    property RouteManager routes: null
    property string heading: qsTr("Albums")

    readonly property AlbumsScreenModel screen: page.model

    /// The section's toolbar shows it: the sort menu, named after the order in force.
    readonly property Component toolbarItem: Component {
        AlbumsSortMenu {
            objectName: "albumsSortButton"
            icons: page.icons
            entries: page.screen.sortEntries
            label: page.screen.sortLabel
            onChosen: (order) => page.screen.choose(order)
        }
    }

    background: Rectangle { color: page.palette.base }

    contentItem: ColumnLayout {
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: Style.margin
            Layout.rightMargin: Style.margin
            Layout.topMargin: Style.gapSmall
            Layout.bottomMargin: Style.gapSmall
            Label {
                objectName: "albumsCount"
                Layout.fillWidth: true
                text: qsTr("%Ln album(s)", "", page.screen.count)
                opacity: Style.secondaryOpacity
                visible: page.screen.count > 0
            }
        }

        AlbumGrid {
            objectName: "albumsGrid"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: Style.margin
            Layout.rightMargin: Style.margin
            visible: page.screen.count > 0
            model: page.screen.albums
            icons: page.icons
            models: page.models
            routes: page.routes
            secondaryTitle: "artist"
        }

        EmptyState {
            objectName: "albumsEmpty"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: page.screen.count === 0
            icons: page.icons
            title: qsTr("No albums")
            symbol: "square.stack"
            description: qsTr("It looks like your library doesn't have any albums.")
        }
    }
}
