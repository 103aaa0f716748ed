pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Tracks
import Sorvel.Style

// One row of the Playlists and Collections screens, in the list rows' geometry: a small square picture
// (a playlist's cover, or a collection's coloured tile), the name and a count under it.
ListRow {
    id: row
    required property IconTable icons
    property string title
    property string subtitle
    /// The tile's colour and symbol (collections), used while the row shows no cover.
    property color tileColor
    property string symbol
    /// A cover instead of the tile (playlists): its address and BlurHash.
    property bool showsCover: false
    property url artworkSource
    property string blurhash
    signal activated()

    function activate() { row.activated() }

    implicitHeight: Style.trackRowHeight
    leftPadding: Style.margin
    rightPadding: Style.margin
    Accessible.name: subtitle.length > 0 ? title + ", " + subtitle : title
    onClicked: row.activated()

    contentItem: RowLayout {
        spacing: Style.gap
        Item {
            objectName: "rowArtwork"
            Layout.preferredWidth: Style.rowCoverSize
            Layout.preferredHeight: Style.rowCoverSize
            SymbolTile {
                anchors.fill: parent
                visible: !row.showsCover
                icons: row.icons
                symbol: row.symbol
                color: row.tileColor
            }
            RoundedCover {
                anchors.fill: parent
                visible: row.showsCover
                radius: Style.rowCoverRadius
                source: row.showsCover ? row.artworkSource : ""
                blurhash: row.blurhash
            }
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
            Label {
                objectName: "rowSubtitle"
                Layout.fillWidth: true
                text: row.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                opacity: Style.secondaryOpacity
                font: Style.captionFont
            }
        }
    }
}
