pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Library
import Sorvel.Style

// The Library destination: links to the library's screens, then the most recently added albums.
Control {
    id: page
    padding: 0
    background: Rectangle { color: page.palette.base }
    required property LibraryPageModel model
    required property PageModels models
    property RouteManager routes: null
    required property IconTable icons
    property string heading: qsTr("Library")

    contentItem: Flickable {
        id: flick
        objectName: "libraryFlick"
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: StyleScrollBar {}

        ColumnLayout {
            id: column
            x: 16
            y: 8
            width: flick.width - 32
            spacing: 0

            Repeater {
                model: page.model.links
                delegate: ColumnLayout {
                    id: linkRow
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    spacing: 0
                    Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: page.palette.mid; opacity: 0.5; visible: linkRow.index === 0 }
                    LibraryLink {
                        objectName: "libraryLink"
                        Layout.fillWidth: true
                        label: linkRow.modelData.label
                        iconName: linkRow.modelData.iconName
                        onClicked: if (page.routes) page.routes.navigate(page.routes.destination(linkRow.modelData.kind))
                    }
                    Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: page.palette.mid; opacity: 0.5 }
                }
            }

            AlbumGrid {
                scrolls: false
                icons: page.icons
                models: page.models
                secondaryTitle: "artist"
                objectName: "recentAlbums"
                Layout.fillWidth: true
                Layout.topMargin: 16
                Layout.preferredHeight: implicitHeight
                model: page.model.recentAlbums
                routes: page.routes
            }
        }
    }
}
