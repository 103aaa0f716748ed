pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import BlurhashImage
import NowPlayingBar
import Sorvel.Style

// The bar's left area: the cover (rounded as the grid's covers), the title with the favourite control
// beside it, and the artist line.
// A click on the area opens the track's album (the bar decides).
AbstractButton {
    id: root
    /// The app's icon table, any object whose name(key) gives a theme icon's name (the bar knows nothing
    /// of the shell that defines it).
    required property var icons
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
            Layout.preferredWidth: Style.barCoverSize
            Layout.preferredHeight: Style.barCoverSize
            Layout.alignment: Qt.AlignVCenter
            BlurhashImage {
                objectName: "barCover"
                anchors.fill: parent
                source: root.hasTrack ? root.artworkSource : ""
                blurhash: root.hasTrack ? root.blurhash : ""
                clip: true
            }
            RoundedCorners {
                objectName: "barCoverCorners"
                anchors.fill: parent
                radius: Style.coverRadius
                color: root.palette.window
            }
        }

        ColumnLayout {
            id: lines
            Layout.fillWidth: true
            // The lines give way (eliding) before the area grows past its share.
            Layout.minimumWidth: 0
            Layout.alignment: Qt.AlignVCenter
            visible: root.hasTrack
            spacing: 2

            RowLayout {
                id: titleRow
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                spacing: 4
                Label {
                    id: barTitle
                    objectName: "barTitle"
                    // Its whole text where the area has room, less (eliding) where it has not; the heart
                    // follows it and the spacer after the heart takes the rest.
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.maximumWidth: Math.ceil(implicitWidth)
                    Layout.fillHeight: false
                    text: root.title
                    textFormat: Text.PlainText
                    font.weight: Font.Medium
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                FavouriteButton {
                    id: favourite
                    objectName: "favoriteToggle"
                    favourite: root.favorite
                    onClicked: root.toggleFavorite()
                }
                Item { Layout.fillWidth: true }
            }
            SecondaryLabel {
                objectName: "barArtists"
                Layout.fillWidth: true
                visible: BarText.artistLineShown(root.artists)
                text: root.artists
                textFormat: Text.PlainText
                maximumLineCount: 1
            }
        }
        SecondaryLabel {
            objectName: "notPlayingLabel"
            Layout.fillWidth: true
            visible: !root.hasTrack
            text: qsTr("Not playing")
        }
    }
}
