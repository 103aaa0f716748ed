pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import BlurhashImage
import Sorvel.Shell
import Sorvel.Style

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
    /// The colour behind the cell (the cover's corners are cut in it).
    property color matte: palette.base
    /// The grid's keyboard is on this cell: a ring round the cover and its two lines shows it.
    property bool keyboardFocus: false

    signal activated()
    signal menuRequested(point position)

    implicitWidth: coverSide
    implicitHeight: column.implicitHeight

    Accessible.role: Accessible.ListItem
    Accessible.name: secondLine !== "" ? title + ", " + secondLine : title
    Accessible.selected: keyboardFocus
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
            }
            Rectangle {
                anchors.fill: parent
                radius: 8
                color: "transparent"
                border.color: cell.palette.mid
                border.width: 1
                opacity: hover.hovered ? 0.9 : 0.35
            }
            // Rounds the corners by painting the backdrop's colour just outside them: no layer or
            // shader per cell, so it scrolls cheaply and renders with any scene graph backend.
            Rectangle {
                x: -8
                y: -8
                width: parent.width + 16
                height: parent.height + 16
                radius: 16
                color: "transparent"
                border.width: 8
                border.color: cell.matte
            }
            // A Repeater of at most one, not a Loader: Qt 6.4's Loader refuses a bound file's component.
            Repeater {
                model: cell.favorite ? 1 : 0
                // The favourite mark is the filled accent heart, as on rows and in the bar, on a
                // translucent disc that keeps it readable on pale art. Placed by x and y: a delegate is
                // made before the Repeater gives it its parent.
                Rectangle {
                    objectName: "favoriteDisc"
                    x: cover.width - width - Style.gapSmall
                    y: Style.gapSmall
                    width: Style.coverMarkDisc
                    height: width
                    radius: width / 2
                    color: Style.coverMarkFill
                    FavouriteMark {
                        objectName: "favoriteMarker"
                        anchors.centerIn: parent
                        size: Style.iconSize - 2
                    }
                }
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
                font: Style.captionFont
                opacity: Style.secondaryOpacity
            }
        }
    }

    // Round the cover and its two lines: the focused cell reads as one item.
    Rectangle {
        objectName: "focusRing"
        visible: cell.keyboardFocus
        // A little clear of the texts and short of the next cells; above, no further than the slot's
        // room over the cell (the grid clips there).
        readonly property int away: Style.focusRingWidth + Style.unit
        readonly property int above: Style.unit
        x: -away
        y: -above
        width: column.width + 2 * away
        height: column.height + above + away
        radius: Style.coverRadius + above
        color: Style.none
        border.width: Style.focusRingWidth
        border.color: cell.palette.highlight
    }
}
