import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import BlurhashImage
import Sorvel.NowPlaying

// The queue list of the inspector: one row per queued item, in the order the player takes them. A
// double click or Return on a row plays it.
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

    Keys.onReturnPressed: list.upNext.activate(list.currentIndex)
    Keys.onEnterPressed: list.upNext.activate(list.currentIndex)

    delegate: ItemDelegate {
        id: row
        required property int index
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
            onClicked: {
                list.currentIndex = row.index
                list.forceActiveFocus()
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
                    opacity: 0.65
                    color: row.highlighted ? row.palette.highlightedText : row.palette.text
                }
            }
            Label {
                text: row.durationText
                opacity: 0.65
                color: row.highlighted ? row.palette.highlightedText : row.palette.text
            }
        }
    }
}
