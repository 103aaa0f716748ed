import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell
import BlurhashImage

// A grid of album covers with the name and the artist under each; a click opens the album.
GridView {
    id: grid
    required property IconTable icons
    signal albumActivated(string albumId, string artistId)

    readonly property int gap: 16
    readonly property int columns: Math.max(1, Math.floor((width - 2 * gap + gap) / 166))
    readonly property real cellSide: Math.min(200, (width - 2 * gap - gap * (columns - 1)) / columns)
    readonly property real sideMargin: Math.max(gap, (width - columns * cellSide - gap * (columns - 1)) / 2)

    clip: true
    leftMargin: sideMargin
    rightMargin: sideMargin
    bottomMargin: gap
    cellWidth: cellSide + gap
    cellHeight: cellSide + 56
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    delegate: ItemDelegate {
        id: cell
        required property int index
        required property string albumId
        required property string name
        required property string artistName
        required property string artistId
        required property url artworkSource
        required property string blurhash
        objectName: "albumCell_" + index
        width: grid.cellSide
        height: grid.cellHeight
        padding: 0
        Accessible.name: name
        background: null
        onClicked: grid.albumActivated(albumId, artistId)

        contentItem: ColumnLayout {
            spacing: 2
            BlurhashImage {
                Layout.preferredWidth: grid.cellSide
                Layout.preferredHeight: grid.cellSide
                source: cell.artworkSource
                blurhash: cell.blurhash
                clip: true
            }
            Label {
                Layout.fillWidth: true
                Layout.topMargin: 4
                text: cell.name
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Label {
                Layout.fillWidth: true
                text: cell.artistName
                elide: Text.ElideRight
                maximumLineCount: 1
                opacity: 0.65
                font.pixelSize: Math.round(cell.font.pixelSize * 0.85)
            }
        }
    }
}
