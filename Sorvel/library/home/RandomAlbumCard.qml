pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Style
import Sorvel.Library

// "Listen now": a random album of the enabled libraries as a wide card (cover, artist, title, Play);
// the shuffle button next to the title picks another. A click on the card opens the album.
Control {
    id: section
    padding: 0
    leftPadding: Style.margin
    rightPadding: Style.margin
    required property IconTable icons
    /// The RandomAlbum of the sections.
    property RandomAlbum album: null
    signal opened()

    visible: album !== null && album.available

    contentItem: ColumnLayout {
        spacing: Style.gap
        RowLayout {
            Layout.fillWidth: true
            // Text, not Label: a Label reads as static text once a screen reader listens.
            Text {
                Layout.fillWidth: true
                color: section.palette.windowText
                text: qsTr("Listen now")
                elide: Text.ElideRight
                font: Style.headlineFont
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            // The kit's toolbar button: the symbol alone, named by its tool tip.
            ToolbarButton {
                objectName: "randomAlbumShuffle"
                icon.name: section.icons.name("shuffle")
                text: qsTr("Another album")
                onClicked: section.album.shuffle()
            }
        }

        Control {
            id: cardControl
            objectName: "randomAlbumCard"
            Layout.fillWidth: true
            implicitHeight: 140
            padding: 0
            Accessible.role: Accessible.Button
            Accessible.name: section.album ? section.album.title : ""
            Accessible.onPressAction: section.opened()
            background: Rectangle {
                radius: 8
                color: Style.faded(section.palette.mid, hover.hovered ? 0.3 : 0.2)
            }
            HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: section.opened() }

            contentItem: RowLayout {
                spacing: 0
                HomeArtwork {
                    Layout.preferredWidth: 140
                    Layout.preferredHeight: 140
                    radius: 8
                    corners: 1 | 8
                    source: section.album ? section.album.artwork : ""
                    blurhash: section.album ? section.album.blurhash : ""
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.leftMargin: Style.gapLarge
                    Layout.rightMargin: Style.gapLarge
                    Layout.topMargin: Style.gap
                    Layout.bottomMargin: Style.gap
                    spacing: 2
                    Label {
                        objectName: "randomAlbumArtist"
                        Layout.fillWidth: true
                        text: section.album ? section.album.artistName : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        opacity: Style.secondaryOpacity
                    }
                    Label {
                        objectName: "randomAlbumTitle"
                        Layout.fillWidth: true
                        text: section.album ? section.album.title : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        font.weight: Font.Medium
                    }
                    Item { Layout.fillHeight: true }
                    PrimaryButton {
                        id: play
                        objectName: "randomAlbumPlay"
                        text: qsTr("Play")
                        icon.name: section.icons.name("play.fill")
                        onClicked: section.album.play()
                    }
                }
            }
        }
    }
}
