pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Style

// One row of the Downloads list above its tracks (favourites, playlists, artists, albums): 40 × 40
// artwork (rounded, a circle for artists, or the pink favourites tile), a title and a secondary line,
// and at the trailing edge what its downloads take.
// The tracks below use the shared track row.
ItemDelegate {
    id: row
    property IconTable icons
    property url artwork
    property string blurhash
    property string title
    property string subtitle
    property bool circle: false
    property bool favoritesTile: false
    /// The size its downloads take ("84.2 MB"); none when empty.
    property string detail

    implicitHeight: 56
    // The texts line up with the page's margin; the hover fill reaches a little past them.
    leftPadding: 0
    rightPadding: 0
    leftInset: -Style.gapSmall
    rightInset: -Style.gapSmall
    Accessible.name: subtitle.length > 0 ? title + ", " + subtitle : title

    background: Rectangle {
        color: row.down ? Style.pressFill
                        : row.hovered ? Style.hoverFill
                                      : Style.none
    }

    contentItem: RowLayout {
        spacing: 12
        Item {
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            HomeArtwork {
                anchors.fill: parent
                visible: !row.favoritesTile
                radius: row.circle ? 20 : 4
                source: row.artwork
                blurhash: row.blurhash
            }
            Rectangle {
                anchors.fill: parent
                visible: row.favoritesTile
                radius: 4
                color: Style.placeholderFill
                IconImage {
                    anchors.centerIn: parent
                    name: row.icons ? row.icons.name("heart.fill") : ""
                    sourceSize.width: 20
                    sourceSize.height: 20
                    color: Style.placeholderInk
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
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
        Label {
            objectName: "downloadRowDetail"
            visible: text.length > 0
            text: row.detail
            textFormat: Text.PlainText
            opacity: Style.secondaryOpacity
            font: Style.captionFont
        }
    }
}
