pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.impl
import Sorvel.Shell
import Sorvel.Style

// The square tile of the favourites entry and of a collection row: a soft colour with a white symbol.
Rectangle {
    id: tile
    required property IconTable icons
    property string symbol
    implicitWidth: Style.rowCoverSize
    implicitHeight: Style.rowCoverSize
    radius: Style.rowCoverRadius
    opacity: 0.8

    IconImage {
        anchors.centerIn: parent
        name: tile.icons.name(tile.symbol)
        sourceSize.width: Style.iconSize
        sourceSize.height: Style.iconSize
        color: Style.onTile
    }
}
