import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import BlurhashImage
import Sorvel.Tracks
import Sorvel.NowPlaying
import Sorvel.Style

// The queue list of the inspector: one row per queued item, in the order the player takes them. A
// double click or Return on a row plays it; a right click opens the song menu of its track.
ListView {
    id: list
    required property UpNextModel upNext

    model: list.upNext
    clip: true
    focus: true
    currentIndex: -1
    boundsBehavior: Flickable.StopAtBounds
    keyNavigationEnabled: true
    reuseItems: true
    Accessible.role: Accessible.List
    Accessible.name: qsTr("Up Next")
    ScrollBar.vertical: ScrollBar {}

    // Only the rows on screen (and a margin) have their tracks read.
    function reportShown() {
        const first = list.indexAt(0, list.contentY)
        const last = list.indexAt(0, list.contentY + list.height - 1)
        list.upNext.setVisibleRows(first < 0 ? 0 : first, last < 0 ? first + Math.ceil(list.height / 56) : last)
    }
    onContentYChanged: reportShown()
    onHeightChanged: reportShown()
    onCountChanged: reportShown()

    // As in the song tables: Return plays the selected row; keypad Enter is left to the list.
    Keys.onReturnPressed: list.upNext.activate(list.currentIndex)

    delegate: ItemDelegate {
        id: row
        required property int index
        required property string trackId
        required property bool hasTrack
        required property string title
        required property string artists
        required property string durationText
        required property url artworkSource
        required property string blurhash

        objectName: "upNextRow" + index
        width: ListView.view.width
        height: 56
        highlighted: ListView.isCurrentItem
        padding: 0
        leftPadding: 8
        rightPadding: 8
        Accessible.name: row.title
        background: Rectangle {
            color: row.highlighted ? row.palette.highlight : "transparent"
        }

        // One area for both, so a double click is seen whatever the row's own button handling does.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: function(mouse) {
                // As in the song tables: a right click opens the row's menu without selecting it.
                if (mouse.button === Qt.LeftButton) {
                    list.currentIndex = row.index
                    list.forceActiveFocus()
                }
                // A row whose track is not in the store has no menu.
                if (mouse.button === Qt.RightButton && row.hasTrack && list.upNext.menuActions) {
                    songMenu.trackId = row.trackId
                    songMenu.popup(row, mouse.x, mouse.y)
                }
            }
            onDoubleClicked: list.upNext.activate(row.index)
        }

        contentItem: RowLayout {
            spacing: 8
            visible: row.hasTrack
            Item {
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                clip: true
                BlurhashImage {
                    anchors.fill: parent
                    source: row.artworkSource
                    blurhash: row.blurhash
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "upNextTitle"
                    Layout.fillWidth: true
                    text: row.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: row.highlighted ? row.palette.highlightedText : row.palette.text
                }
                Label {
                    Layout.fillWidth: true
                    text: row.artists
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    opacity: Style.secondaryOpacity
                    color: row.highlighted ? row.palette.highlightedText : row.palette.text
                }
            }
            Label {
                text: row.durationText
                opacity: Style.secondaryOpacity
                color: row.highlighted ? row.palette.highlightedText : row.palette.text
            }
        }
    }

    SongMenu {
        id: songMenu
        objectName: "upNextSongMenu"
        model: list.upNext.menuActions
    }
}
