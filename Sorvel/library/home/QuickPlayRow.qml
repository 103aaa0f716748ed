import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell

// Shuffle all, Shuffle favorites, Shuffle downloads; and, at the row's end, the refresh of the library.
Control {
    id: row
    padding: 0
    leftPadding: 16
    rightPadding: 16
    required property IconTable icons
    property QtObject quickPlay: null
    property bool refreshing: false
    signal refreshRequested()

    contentItem: RowLayout {
        spacing: 8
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
                leftPadding: 16
                rightPadding: 16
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
        ToolButton {
            objectName: "homeRefreshButton"
            icon.name: row.icons.name("arrow.clockwise.circle")
            icon.color: row.palette.buttonText
            text: qsTr("Refresh library")
            display: AbstractButton.IconOnly
            enabled: !row.refreshing
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: text + " (F5)"
            Accessible.name: text
            onClicked: row.refreshRequested()
        }
    }
}
