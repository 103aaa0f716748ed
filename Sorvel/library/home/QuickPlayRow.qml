pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell as Shell
import Sorvel.Style
import Sorvel.Library

// Shuffle all, Shuffle favorites, Shuffle downloads. A disabled button says why when the pointer rests
// on it (a disabled control takes no hover of its own: its holder does).
Control {
    id: row
    padding: 0
    leftPadding: Style.margin
    rightPadding: Style.margin
    required property Shell.IconTable icons
    property QuickPlay quickPlay: null

    contentItem: RowLayout {
        spacing: Style.gapSmall
        Repeater {
            model: [
                { name: "shuffleAllButton", text: qsTr("Shuffle all"), symbol: "infinity", why: "" },
                { name: "shuffleFavoritesButton", text: qsTr("Shuffle favorites"), symbol: "heart",
                  why: qsTr("There are no favorite songs to shuffle.") },
                { name: "shuffleDownloadsButton", text: qsTr("Shuffle downloads"), symbol: "arrow.down.circle",
                  why: qsTr("There are no downloaded songs to shuffle.") }
            ]
            delegate: Item {
                id: holder
                required property var modelData
                required property int index
                readonly property bool available: row.quickPlay !== null
                    && (index === 0 || (index === 1 ? row.quickPlay.canShuffleFavorites : row.quickPlay.canShuffleDownloads))
                implicitWidth: button.implicitWidth
                implicitHeight: button.implicitHeight
                Layout.fillWidth: false

                SecondaryButton {
                    id: button
                    objectName: holder.modelData.name
                    anchors.fill: parent
                    text: holder.modelData.text
                    Accessible.name: text
                    Accessible.description: holder.available ? "" : holder.modelData.why
                    icon.name: row.icons.name(holder.modelData.symbol)
                    enabled: holder.available
                    onClicked: holder.index === 0 ? row.quickPlay.shuffleAll()
                                                  : holder.index === 1 ? row.quickPlay.shuffleFavorites() : row.quickPlay.shuffleDownloads()
                }
                HoverHandler {
                    id: hover
                    enabled: !holder.available
                }
                ToolTip.visible: hover.hovered && !holder.available
                ToolTip.delay: 600
                ToolTip.text: holder.modelData.why
            }
        }
        Item { Layout.fillWidth: true }
    }
}
