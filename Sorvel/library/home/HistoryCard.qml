pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import BlurhashImage
import Sorvel.Shell
import Sorvel.Style

// A continue-listening card, 220 × 280 with rounded corners: the artwork (or, for a genre, the
// favourites and the downloads, a coloured tile with a large symbol) mirrored below itself, and over
// its lower part a dark frosted panel with the title and the Play and Shuffle buttons. The card sets
// its own colours, the same in light and dark. A click elsewhere than the buttons opens its page.
Control {
    id: card
    padding: 0
    required property IconTable icons
    /// "album", "artist", "playlist", "genre", "favorites" or "downloads".
    property string kind
    property string title
    property url artwork
    property string blurhash
    /// The strip's keyboard is on this card: a ring round it shows it.
    property bool keyboardFocus: false
    signal activated()
    signal playClicked()
    signal shuffleClicked()

    width: 220
    height: 280
    Accessible.role: Accessible.ListItem
    Accessible.name: title
    Accessible.selected: keyboardFocus
    Accessible.onPressAction: card.activated()

    readonly property bool symbolTile: kind === "genre" || kind === "favorites" || kind === "downloads"
    readonly property color tileColor: kind === "genre" ? Style.tileGenre : kind === "favorites" ? Style.tileFavourites : Style.tileDownloads
    readonly property string symbol: kind === "genre" ? "guitars.fill" : kind === "favorites" ? "heart.fill" : "arrow.down.circle.fill"

    TapHandler { onTapped: card.activated() }
    HoverHandler { cursorShape: Qt.PointingHandCursor }

    contentItem: Item {
        // The artwork and its reflection.
        BlurhashImage {
            id: art
            visible: !card.symbolTile
            width: parent.width
            height: parent.width
            source: card.artwork
            blurhash: card.blurhash
        }
        Item {
            visible: !card.symbolTile
            y: art.height
            width: parent.width
            height: parent.height - art.height
            clip: true
            BlurhashImage {
                width: art.width
                height: art.height
                source: card.artwork
                blurhash: card.blurhash
                transform: Scale { origin.y: art.height / 2; yScale: -1 }
            }
        }
        Rectangle {
            visible: card.symbolTile
            anchors.fill: parent
            color: card.tileColor
            IconImage {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 36
                name: card.icons ? card.icons.name(card.symbol) : ""
                sourceSize.width: 96
                sourceSize.height: 96
                color: Style.onTile
            }
        }

        // The frosted panel: a dark veil over the lower part, the bottom corners rounded with the card.
        Rectangle {
            id: panel
            objectName: "historyCardPanel"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: panelColumn.implicitHeight + 24
            color: Style.panelVeil
            ColumnLayout {
                id: panelColumn
                anchors.fill: parent
                anchors.margins: 12
                spacing: 12
                Label {
                    objectName: "historyCardTitle"
                    Layout.fillWidth: true
                    text: card.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Style.onTile
                    font: Style.headlineFont
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    // The kit's buttons, as on the page headers: Play primary, Shuffle secondary,
                    // sharing the card's width.
                    PrimaryButton {
                        objectName: "historyPlay"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        leftPadding: Style.gap
                        rightPadding: Style.gap
                        text: qsTr("Play")
                        icon.name: card.icons ? card.icons.name("play.fill") : ""
                        onClicked: card.playClicked()
                    }
                    SecondaryButton {
                        objectName: "historyShuffle"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        leftPadding: Style.gap
                        rightPadding: Style.gap
                        text: qsTr("Shuffle")
                        icon.name: card.icons ? card.icons.name("shuffle") : ""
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
