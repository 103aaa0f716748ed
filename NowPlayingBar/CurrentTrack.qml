import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import BlurhashImage
import NowPlayingBar

// The bar's left area: the cover, the title with the favourite heart beside it, and the artist line.
// A click on the area opens the track's album (the bar decides).
AbstractButton {
    id: root
    required property QtObject icons
    property bool hasTrack: false
    property string title
    property string artists
    property url artworkSource
    property string blurhash
    property bool favorite: false

    signal toggleFavorite()

    hoverEnabled: true
    padding: 0
    Accessible.name: root.hasTrack ? root.title : qsTr("Not playing")
    background: Item {}

    contentItem: RowLayout {
        spacing: 12

        Item {
            Layout.preferredWidth: 56
            Layout.preferredHeight: 56
            Layout.alignment: Qt.AlignVCenter
            BlurhashImage {
                objectName: "barCover"
                anchors.fill: parent
                source: root.hasTrack ? root.artworkSource : ""
                blurhash: root.hasTrack ? root.blurhash : ""
                clip: true
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            visible: root.hasTrack
            spacing: 2

            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    objectName: "barTitle"
                    Layout.fillWidth: implicitWidth > width
                    Layout.maximumWidth: implicitWidth
                    Layout.fillHeight: false
                    text: root.title
                    textFormat: Text.PlainText
                    font.weight: Font.Medium
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                ToolButton {
                    objectName: "favoriteToggle"
                    text: root.favorite ? qsTr("Unfavorite") : qsTr("Favorite")
                    display: AbstractButton.IconOnly
                    implicitWidth: 28
                    implicitHeight: 28
                    icon.name: root.icons.name(root.favorite ? "heart.fill" : "heart")
                    icon.width: 16
                    icon.height: 16
                    icon.color: root.favorite ? palette.highlight : Qt.rgba(palette.buttonText.r, palette.buttonText.g, palette.buttonText.b, 0.65)
                    onClicked: root.toggleFavorite()
                }
                Item { Layout.fillWidth: true }
            }
            Label {
                objectName: "barArtists"
                Layout.fillWidth: true
                visible: BarText.artistLineShown(root.artists)
                text: root.artists
                textFormat: Text.PlainText
                opacity: 0.65
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        Label {
            objectName: "notPlayingLabel"
            Layout.fillWidth: true
            visible: !root.hasTrack
            text: qsTr("Not playing")
            opacity: 0.65
            elide: Text.ElideRight
        }
    }
}
