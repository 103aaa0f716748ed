pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Tracks
import Sorvel.Style

// One row of the Downloads list above its tracks (favourites, playlists, artists, albums), in the list
// rows' geometry: the 40 px cover (a circle for artists, their pink tile for the favourites), a
// title and a secondary line, at the trailing edge what its downloads take, and on hover the button
// that removes them where the item can be removed.
// The tracks below use the shared track row.
ListRow {
    id: row
    property IconTable icons
    property url artwork
    property string blurhash
    property string title
    property string subtitle
    property bool circle: false
    /// The favourites' row: their tile in place of a cover.
    property bool favoritesTile: false
    /// The size its downloads take ("84.2 MB"), or their state; none when empty.
    property string detail
    /// The remove button's name ("Remove download"); empty: the row has none.
    property string removeText
    signal removeRequested()

    implicitHeight: Style.trackRowHeight
    // The texts line up with the page's margin; the hover fill reaches a little past them.
    leftPadding: 0
    rightPadding: 0
    leftInset: -Style.gapSmall
    rightInset: -Style.gapSmall
    Accessible.name: subtitle.length > 0 ? title + ", " + subtitle : title

    contentItem: RowLayout {
        spacing: Style.gap
        Item {
            objectName: "downloadRowArtwork"
            // The rows' artwork is 40 px: a cover (a circle for artists), or for the favourites their tile.
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            RoundedCover {
                anchors.fill: parent
                visible: !row.favoritesTile
                radius: row.circle ? width / 2 : Style.rowCoverRadius
                source: row.artwork
                blurhash: row.blurhash
            }
            Rectangle {
                objectName: "favouritesTile"
                anchors.fill: parent
                visible: row.favoritesTile
                radius: Style.rowCoverRadius
                color: Style.tileFavourites
                IconImage {
                    anchors.centerIn: parent
                    name: row.icons ? row.icons.name("heart.fill") : ""
                    sourceSize.width: 20
                    sourceSize.height: 20
                    color: Style.onTile
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Label {
                objectName: "downloadRowTitle"
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Label {
                Layout.fillWidth: true
                text: row.subtitle
                textFormat: Text.PlainText
                visible: text.length > 0
                elide: Text.ElideRight
                maximumLineCount: 1
                opacity: Style.secondaryOpacity
                font: Style.captionFont
            }
        }
        DownloadRemoveButton {
            rowHovered: row.hovered
            icons: row.icons
            text: row.removeText
            detail: row.detail
            onClicked: row.removeRequested()
        }
    }
}
