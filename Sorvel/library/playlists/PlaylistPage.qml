import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Library
import BlurhashImage

// One playlist's songs in the playlist's order; a double click or Return plays from that song.
Control {
    id: page
    padding: 0
    property var activeView
    property IconTable icons
    property QtObject appState: null
    property RouteManager routes: null
    readonly property string heading: pageModel.title

    PlaylistPageModel {
        id: pageModel
        appState: page.appState
        playlistId: page.activeView ? page.activeView.id : ""
    }

    background: Rectangle { color: page.palette.base }

    contentItem: ListView {
        id: list
        objectName: "playlistEntries"
        clip: true
        model: pageModel.entries
        keyNavigationEnabled: true
        focus: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Keys.onReturnPressed: if (currentIndex >= 0) pageModel.play(currentIndex)

        delegate: ItemDelegate {
            id: row
            required property int index
            required property string title
            required property string artists
            required property string album
            required property string duration
            required property url artworkSource
            required property string blurhash
            objectName: "entryRow_" + index
            width: ListView.view.width
            implicitHeight: 44
            leftPadding: 16
            rightPadding: 16
            highlighted: ListView.isCurrentItem
            Accessible.name: title
            onClicked: list.currentIndex = index
            onDoubleClicked: pageModel.play(index)

            contentItem: RowLayout {
                spacing: 12
                BlurhashImage {
                    Layout.preferredWidth: 32
                    Layout.preferredHeight: 32
                    source: row.artworkSource
                    blurhash: row.blurhash
                    clip: true
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 3
                    spacing: 0
                    Label {
                        Layout.fillWidth: true
                        text: row.title
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Label {
                        Layout.fillWidth: true
                        text: row.artists
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        opacity: 0.65
                        font.pixelSize: Math.round(row.font.pixelSize * 0.85)
                    }
                }
                Label {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 2
                    text: row.album
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    opacity: 0.65
                }
                Label {
                    Layout.preferredWidth: 56
                    horizontalAlignment: Text.AlignRight
                    text: row.duration
                    opacity: 0.65
                }
            }
        }
    }
}
