pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Tracks
import Sorvel.Style

// One row of the Playlists and Collections screens, in the list rows' geometry: a small square picture
// (the list's own image, else a mosaic of its covers, else the placeholder tile with `glyph`), the name
// and a count under it, and the list's length at the row's end.
ListRow {
    id: row
    required property IconTable icons
    property string title
    property string subtitle
    /// The length at the row's end ("48 minutes"); nothing when empty.
    property string detail
    /// The theme icon of the placeholder tile, its fill and ink.
    property string glyph
    property color tileColor: Style.placeholderFill
    property color tileInk: Style.placeholderInk
    /// The list's own image, and the covers of its mosaic ([{source, blurhash}]).
    property url artworkSource
    property string blurhash
    property var covers: []
    signal activated()

    function activate() { row.activated() }

    implicitHeight: Style.trackRowHeight
    leftPadding: Style.margin
    rightPadding: Style.margin
    Accessible.name: [title, subtitle, detail].filter((part) => part.length > 0).join(", ")
    onClicked: row.activated()

    contentItem: RowLayout {
        spacing: Style.gap
        CoverMosaic {
            objectName: "rowArtwork"
            Layout.preferredWidth: Style.rowCoverSize
            Layout.preferredHeight: Style.rowCoverSize
            radius: Style.rowCoverRadius
            surface: row.palette.base
            source: row.artworkSource
            blurhash: row.blurhash
            covers: row.covers
            glyph: row.glyph
            tileColor: row.tileColor
            tileInk: row.tileInk
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Label {
                objectName: "rowTitle"
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            SecondaryLabel {
                objectName: "rowSubtitle"
                Layout.fillWidth: true
                text: row.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Style.captionFont
            }
        }
        SecondaryLabel {
            objectName: "rowDetail"
            visible: text.length > 0
            text: row.detail
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            font: Style.captionFont
        }
    }
}
