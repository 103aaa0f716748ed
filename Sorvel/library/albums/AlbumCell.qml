import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Qt5Compat.GraphicalEffects
import BlurhashImage
import Sorvel.Shell

// One album of a grid: the square cover (with a heart while the album is a favourite) over the title
// and a second line. A click anywhere opens the album; a right click on the cover alone opens its menu;
// the whole cell drags out as the album's id.
Item {
    id: cell
    required property IconTable icons
    property string albumId
    property string title
    property string secondLine
    property bool favorite: false
    property url artworkSource
    property string blurhash
    /// The drag payload ({"id": …} as text).
    property string dragData
    property real coverSide: 150

    signal activated()
    signal menuRequested(point position)

    implicitWidth: coverSide
    implicitHeight: column.implicitHeight

    Accessible.role: Accessible.Button
    Accessible.name: title + ", " + secondLine
    Accessible.onPressAction: cell.activated()

    Drag.active: drag.active
    Drag.dragType: Drag.Automatic
    Drag.supportedActions: Qt.CopyAction
    Drag.keys: ["dev.vanto.Sorvel.AlbumId"]
    Drag.mimeData: ({ "dev.vanto.Sorvel.AlbumId": cell.dragData })

    DragHandler {
        id: drag
        target: null
        grabPermissions: PointerHandler.CanTakeOverFromAnything
    }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: cell.activated()
    }
    HoverHandler { id: hover }

    Column {
        id: column
        width: cell.coverSide
        spacing: 8

        Item {
            id: cover
            objectName: "albumCover"
            width: cell.coverSide
            height: cell.coverSide

            BlurhashImage {
                anchors.fill: parent
                source: cell.artworkSource
                blurhash: cell.blurhash
                fitMode: BlurhashImage.Fill
                layer.enabled: true
                layer.effect: OpacityMask {
                    maskSource: Rectangle {
                        width: cover.width
                        height: cover.height
                        radius: 8
                    }
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: 8
                color: "transparent"
                border.color: cell.palette.mid
                border.width: 1
                opacity: hover.hovered ? 0.9 : 0.35
            }
            IconImage {
                objectName: "favoriteMarker"
                visible: cell.favorite
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 8
                sourceSize: Qt.size(18, 18)
                name: cell.icons.name("heart.fill")
                color: "#e0245e"
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: (point) => cell.menuRequested(cover.mapToItem(cell, point.position))
            }
        }

        Column {
            width: cell.coverSide
            spacing: 2
            Label {
                id: titleLabel
                objectName: "albumTitle"
                width: parent.width
                text: cell.title
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            Label {
                objectName: "albumSecondLine"
                width: parent.width
                text: cell.secondLine
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
                font.pixelSize: Math.round(titleLabel.font.pixelSize * 0.9)
                opacity: 0.65
            }
        }
    }
}
