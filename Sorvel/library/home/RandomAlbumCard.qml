pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import BlurhashImage
import Sorvel.Shell
import Sorvel.Style
import Sorvel.Library

// "Listen now": a random album of the enabled libraries as a wide banner: its cover, then its title and
// artist with Play and Shuffle, all over the cover blurred across the banner. "Another album" beside
// the section's title picks another. A click on the banner elsewhere than its buttons opens the album.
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
            ToolbarButton {
                objectName: "randomAlbumShuffle"
                display: AbstractButton.TextBesideIcon
                icon.name: section.icons.name("shuffle")
                text: qsTr("Another album")
                onClicked: section.album.shuffle()
            }
        }

        Control {
            id: banner
            objectName: "randomAlbumCard"
            Layout.fillWidth: true
            implicitHeight: Style.tileSize
            padding: 0
            Accessible.role: Accessible.Button
            Accessible.name: section.album ? section.album.title : ""
            Accessible.onPressAction: section.opened()
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: section.opened() }

            // The cover blurred across the banner, under the surface's band.
            background: Item {
                HomeBlurredCover {
                    anchors.fill: parent
                    source: section.album ? section.album.artwork : ""
                    blurhash: section.album ? section.album.blurhash : ""
                }
                Rectangle {
                    objectName: "randomAlbumBand"
                    anchors.fill: parent
                    color: Style.panelVeil
                }
            }

            contentItem: RowLayout {
                spacing: 0
                BlurhashImage {
                    Layout.preferredWidth: Style.tileSize
                    Layout.preferredHeight: Style.tileSize
                    source: section.album ? section.album.artwork : ""
                    blurhash: section.album ? section.album.blurhash : ""
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.leftMargin: Style.margin
                    Layout.rightMargin: Style.margin
                    Layout.topMargin: Style.gapLarge
                    Layout.bottomMargin: Style.gapLarge
                    spacing: Style.unit
                    Label {
                        objectName: "randomAlbumTitle"
                        Layout.fillWidth: true
                        text: section.album ? section.album.title : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        color: section.palette.text
                        font: Style.headlineFont
                    }
                    Label {
                        objectName: "randomAlbumArtist"
                        Layout.fillWidth: true
                        text: section.album ? section.album.artistName : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: section.palette.text
                        opacity: Style.secondaryOpacity
                    }
                    Item { Layout.fillHeight: true }
                    RowLayout {
                        spacing: Style.gapSmall
                        PrimaryButton {
                            objectName: "randomAlbumPlay"
                            text: qsTr("Play")
                            icon.name: section.icons.name("play.fill")
                            onClicked: section.album.play()
                        }
                        SecondaryButton {
                            objectName: "randomAlbumShufflePlay"
                            text: qsTr("Shuffle")
                            icon.name: section.icons.name("shuffle")
                            onClicked: section.album.playShuffled()
                        }
                    }
                }
            }

            // Over the cover and the band.
            RoundedCorners {
                z: 1
                anchors.fill: parent
                radius: 12
                color: section.palette.base
            }
        }
    }
}
