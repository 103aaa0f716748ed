pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import BlurhashImage
import Sorvel.Shell
import Sorvel.Style

// A continue-listening card, as wide as the shelves' tiles, with rounded corners: the artwork (for the
// downloads a mosaic of their covers; for a genre and the favourites a coloured tile with a large
// symbol) mirrored below itself, blurred, and over the mirror a band in the surface colour, opaque
// enough that its title and its Play and Shuffle buttons read whatever the art. A click elsewhere
// than the buttons opens its page.
Control {
    id: card
    padding: 0
    required property IconTable icons
    /// "album", "artist", "playlist", "genre", "favorites" or "downloads".
    property string kind
    property string title
    property url artwork
    property string blurhash
    /// The downloads' covers, the last downloaded first.
    property list<url> covers
    /// The strip's keyboard is on this card: a ring round it shows it.
    property bool keyboardFocus: false
    signal activated()
    signal playClicked()
    signal shuffleClicked()

    width: Style.tileSize
    implicitHeight: Style.tileSize + bandColumn.implicitHeight + 2 * Style.gap
    Accessible.role: Accessible.ListItem
    Accessible.name: title
    Accessible.selected: keyboardFocus
    Accessible.onPressAction: card.activated()

    TapHandler { onTapped: card.activated() }
    HoverHandler { cursorShape: Qt.PointingHandCursor }

    readonly property bool symbolTile: kind === "genre" || kind === "favorites"

    contentItem: Item {
        // The artwork: the cover, the downloads' mosaic, or for a genre and the favourites a coloured
        // tile with its symbol.
        Item {
            id: art
            width: parent.width
            height: Style.tileSize
            BlurhashImage {
                visible: card.kind !== "downloads" && !card.symbolTile
                anchors.fill: parent
                source: card.artwork
                blurhash: card.blurhash
            }
            HomeCoverMosaic {
                visible: card.kind === "downloads"
                anchors.fill: parent
                covers: card.covers
            }
            Rectangle {
                id: symbolFill
                visible: card.symbolTile
                anchors.fill: parent
                color: card.kind === "genre" ? Style.tileGenre : Style.tileFavourites
                IconImage {
                    anchors.centerIn: parent
                    readonly property int side: Math.round(Style.tileSize * 0.4)
                    name: card.icons ? card.icons.name(card.kind === "genre" ? "guitars.fill" : "heart.fill") : ""
                    sourceSize.width: side
                    sourceSize.height: side
                    color: Style.onTile
                }
            }
        }
        // Its reflection below it, blurred (the band over it reads whatever the art).
        Item {
            y: art.height
            width: parent.width
            height: parent.height - art.height
            clip: true
            HomeBlurredCover {
                visible: !card.symbolTile
                width: art.width
                height: art.height
                source: card.kind === "downloads" ? (card.covers.length > 0 ? card.covers[0] : "") : card.artwork
                blurhash: card.kind === "downloads" ? "" : card.blurhash
                transform: Scale { origin.y: art.height / 2; yScale: -1 }
            }
            Rectangle {
                visible: card.symbolTile
                anchors.fill: parent
                color: symbolFill.color
            }
        }

        // The band over the mirror: the title, then Play and Shuffle as icons.
        Rectangle {
            id: band
            objectName: "historyCardBand"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.height - art.height
            color: Style.panelVeil
            ColumnLayout {
                id: bandColumn
                anchors.fill: parent
                anchors.margins: Style.gap
                spacing: Style.gapSmall
                Label {
                    objectName: "historyCardTitle"
                    Layout.fillWidth: true
                    text: card.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: card.palette.text
                    font: Style.headlineFont
                }
                RowLayout {
                    spacing: Style.gapSmall
                    // The kit's buttons, as on the page headers, as icons: Play primary, Shuffle secondary.
                    PrimaryButton {
                        objectName: "historyPlay"
                        display: AbstractButton.IconOnly
                        implicitWidth: Style.buttonHeight
                        leftPadding: (Style.buttonHeight - Style.iconSize) / 2
                        rightPadding: leftPadding
                        text: qsTr("Play")
                        icon.name: card.icons ? card.icons.name("play.fill") : ""
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: text
                        onClicked: card.playClicked()
                    }
                    SecondaryButton {
                        objectName: "historyShuffle"
                        display: AbstractButton.IconOnly
                        implicitWidth: Style.buttonHeight
                        leftPadding: (Style.buttonHeight - Style.iconSize) / 2
                        rightPadding: leftPadding
                        text: qsTr("Shuffle")
                        icon.name: card.icons ? card.icons.name("shuffle") : ""
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: text
                        onClicked: card.shuffleClicked()
                    }
                }
            }
        }

        RoundedCorners {
            anchors.fill: parent
            radius: 12
            color: card.palette.base
        }
        Rectangle {
            objectName: "focusRing"
            visible: card.keyboardFocus
            anchors.fill: parent
            radius: 12
            color: Style.none
            border.width: 2
            border.color: card.palette.highlight
        }
    }
}
