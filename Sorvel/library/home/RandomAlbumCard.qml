pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Style
import Sorvel.Library

// "Listen now": a random album of the enabled libraries as a wide card (cover, artist, title, Play);
// the shuffle button next to the title picks another. A click on the card opens the album.
Control {
    id: section
    padding: 0
    leftPadding: 16
    rightPadding: 16
    required property IconTable icons
    /// The RandomAlbum of the sections.
    property RandomAlbum album: null
    signal opened()

    visible: album !== null && album.available

    contentItem: ColumnLayout {
        spacing: 12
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
            ToolButton {
                objectName: "randomAlbumShuffle"
                icon.name: section.icons.name("shuffle")
                icon.color: section.palette.buttonText
                text: qsTr("Another album")
                display: AbstractButton.IconOnly
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: text
                Accessible.name: text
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
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.topMargin: 12
                    Layout.bottomMargin: 12
                    spacing: 2
                    Label {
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
                    AbstractButton {
                        id: play
                        objectName: "randomAlbumPlay"
                        text: qsTr("Play")
                        leftPadding: 12
                        rightPadding: 12
                        topPadding: 5
                        bottomPadding: 5
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        opacity: down ? 0.7 : 1
                        Accessible.name: text
                        contentItem: IconLabel {
                            spacing: 4
                            text: play.text
                            font: play.font
                            color: section.palette.highlightedText
                            icon.name: section.icons.name("play.fill")
                            icon.color: section.palette.highlightedText
                            icon.width: 12
                            icon.height: 12
                        }
                        background: Rectangle {
                            radius: height / 2
                            color: section.palette.highlight
                        }
                        onClicked: section.album.play()
                    }
                }
            }
        }
    }
}
