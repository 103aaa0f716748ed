pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Sorvel.Tracks
import Sorvel.Style

// What a row of the up-next pane shows of its track, at the track lists' measures: the cover with
// rounded corners (the playing mark over it for the track playing now), the title over the artists, and
// the duration at the trailing edge.
RowLayout {
    id: content
    property string title
    property string artists
    property string durationText
    property url artworkSource
    property string blurhash
    /// The title's colour (the accent for the track playing now).
    property color titleColor: palette.text
    /// The colour of the other texts.
    property color inkColor: palette.text
    /// What the row is drawn on: the secondary texts keep their contrast on it.
    property color surface: palette.window
    /// The track playing now: the track lists' playing mark over the cover.
    property bool playing: false
    readonly property color secondaryInk: Style.secondaryOn(content.inkColor, content.surface)

    spacing: Style.gapSmall
    RoundedCover {
        objectName: "upNextCover"
        Layout.preferredWidth: Style.rowCoverSize
        Layout.preferredHeight: Style.rowCoverSize
        source: content.artworkSource
        blurhash: content.blurhash
        radius: Style.rowCoverRadius

        Rectangle {
            objectName: "upNextPlayingMark"
            anchors.fill: parent
            visible: content.playing
            radius: Style.rowCoverRadius
            color: Style.veil
            IconImage {
                anchors.centerIn: parent
                name: "media-playback-start"
                sourceSize: Qt.size(Style.iconSize, Style.iconSize)
                color: Style.onTile
            }
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0
        Label {
            objectName: "upNextTitle"
            Layout.fillWidth: true
            text: content.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: content.titleColor
        }
        Label {
            objectName: "upNextArtists"
            Layout.fillWidth: true
            text: content.artists
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Style.captionFont
            color: content.secondaryInk
        }
    }
    Label {
        objectName: "upNextDuration"
        text: content.durationText
        color: content.secondaryInk
    }
}
