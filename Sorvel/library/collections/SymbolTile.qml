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
    implicitWidth: 44
    implicitHeight: 44
    radius: 4
    opacity: 0.8

    IconImage {
        anchors.centerIn: parent
        name: tile.icons.name(tile.symbol)
        sourceSize.width: 24
        sourceSize.height: 24
        color: Style.onTile
    }
}
