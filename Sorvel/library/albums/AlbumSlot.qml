pragma ComponentBehavior: Bound
import QtQuick
import Sorvel.Shell
import Sorvel.Library

// One slot of the album grid: the album's cell at its place in the slot, the model's roles as its
// inputs. A type of its own, so that the grid reads its current album as this type.
Item {
    id: slot
    required property int index
    required property string albumId
    required property string title
    required property string artistLine
    required property string yearLine
    required property bool favorite
    required property url artworkSource
    required property string blurhash
    required property string dragData
    /// The grid's columns and cover size.
    required property AlbumGridLayout layout
    required property IconTable icons
    /// The cells' second line: "artist" or "year".
    required property string secondaryTitle
    /// The grid's keyboard is on this slot.
    property bool keyboardFocus: false

    signal activated()
    signal menuRequested(Item item, point position)

    readonly property alias cell: albumCell

    AlbumCell {
        id: albumCell
        objectName: "albumCell:" + slot.albumId
        keyboardFocus: slot.keyboardFocus
        x: slot.layout.offsetInSlot(slot.index % slot.layout.columns)
        y: 4
        coverSide: slot.layout.cellWidth
        icons: slot.icons
        albumId: slot.albumId
        title: slot.title
        secondLine: slot.secondaryTitle === "year" ? slot.yearLine : slot.artistLine
        favorite: slot.favorite
        artworkSource: slot.artworkSource
        blurhash: slot.blurhash
        dragData: slot.dragData
        onActivated: slot.activated()
        onMenuRequested: (position) => slot.menuRequested(albumCell, position)
    }
}
