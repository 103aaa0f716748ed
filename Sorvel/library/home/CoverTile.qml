pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.Style
import Sorvel.Tracks

// A Home strip's tile: a square cover (Style.tileSize) with rounded corners, one line of title and, when given, one
// line of subtitle. A click opens the item's page.
Control {
    id: tile
    padding: 0
    property url artwork
    property string blurhash
    /// A playlist without an image of its own: the covers of its mosaic ([{source, blurhash}]).
    property var covers: []
    property string title
    property string subtitle
    /// The strip's keyboard is on this tile: a ring round the cover shows it.
    property bool keyboardFocus: false
    signal activated()

    width: Style.tileSize
    Accessible.role: Accessible.ListItem
    Accessible.name: subtitle.length > 0 ? title + ", " + subtitle : title
    Accessible.selected: keyboardFocus
    Accessible.onPressAction: tile.activated()

    contentItem: Column {
        id: column
        spacing: 6

        HomeArtwork {
            width: Style.tileSize
            height: Style.tileSize
            source: tile.artwork
            blurhash: tile.blurhash
            radius: 12
            opacity: hover.hovered ? 0.85 : 1
            CoverMosaic {
                objectName: "tileMosaic"
                anchors.fill: parent
                visible: tile.covers.length > 0
                covers: tile.covers
                radius: 12
                surface: tile.palette.base
            }
            Rectangle {
                objectName: "focusRing"
                visible: tile.keyboardFocus
                anchors.fill: parent
                radius: 12
                color: "transparent"
                border.width: 2
                border.color: tile.palette.highlight
            }
        }
        Column {
            width: parent.width
            spacing: 2
            Label {
                objectName: "tileTitle"
                width: parent.width
                text: tile.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Label {
                width: parent.width
                text: tile.subtitle
                textFormat: Text.PlainText
                visible: text.length > 0
                elide: Text.ElideRight
                maximumLineCount: 1
                opacity: Style.secondaryOpacity
                font: Style.captionFont
            }
        }
    }

    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: tile.activated() }
}
