pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell as Shell
import Sorvel.Style
import Sorvel.Library

// Shuffle all, Shuffle favorites, Shuffle downloads; and, at the row's end, the refresh of the library.
Control {
    id: row
    padding: 0
    leftPadding: Style.margin
    rightPadding: Style.margin
    required property Shell.IconTable icons
    property QuickPlay quickPlay: null
    property bool refreshing: false
    signal refreshRequested()

    contentItem: RowLayout {
        spacing: Style.gapSmall
        Repeater {
            model: [
                { name: "shuffleAllButton", text: qsTr("Shuffle all"), symbol: "infinity" },
                { name: "shuffleFavoritesButton", text: qsTr("Shuffle favorites"), symbol: "heart" },
                { name: "shuffleDownloadsButton", text: qsTr("Shuffle downloads"), symbol: "arrow.down.circle" }
            ]
            delegate: SecondaryButton {
                required property var modelData
                required property int index
                objectName: modelData.name
                Layout.fillWidth: false
                text: modelData.text
                Accessible.name: text
                icon.name: row.icons.name(modelData.symbol)
                enabled: row.quickPlay !== null
                         && (index === 0 || (index === 1 ? row.quickPlay.canShuffleFavorites : row.quickPlay.canShuffleDownloads))
                onClicked: index === 0 ? row.quickPlay.shuffleAll()
                                       : index === 1 ? row.quickPlay.shuffleFavorites() : row.quickPlay.shuffleDownloads()
            }
        }
        Item { Layout.fillWidth: true }
        ToolbarButton {
            objectName: "homeRefreshButton"
            icon.name: row.icons.name("arrow.clockwise.circle")
            text: qsTr("Refresh library")
            shortcut: "F5"
            enabled: !row.refreshing
            onClicked: row.refreshRequested()
        }
    }
}
