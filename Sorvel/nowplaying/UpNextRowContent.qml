pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Tracks
import Sorvel.Style

// What a row of the up-next pane shows of its track, at the track lists' measures: the cover with
// rounded corners, the title over the artists, and the duration at the trailing edge.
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
    /// The duration's label (a menu opens clear of it).
    readonly property Item durationItem: duration

    spacing: Style.gapSmall
    RoundedCover {
        objectName: "upNextCover"
        Layout.preferredWidth: Style.rowCoverSize
        Layout.preferredHeight: Style.rowCoverSize
        source: content.artworkSource
        blurhash: content.blurhash
        radius: Style.rowCoverRadius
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
            opacity: Style.secondaryOpacity
            color: content.inkColor
        }
    }
    Label {
        id: duration
        objectName: "upNextDuration"
        text: content.durationText
        opacity: Style.secondaryOpacity
        color: content.inkColor
    }
}
