pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Sorvel.Tracks
import Sorvel.Style

// A Menu built from a C++ menu model (MenuEntries): one item per entry, separators as lines, hidden
// entries collapsed, a subtitle under the title where the entry has one. Each item is named
// "menu" + the entry's name ("menuPlayNext"). The style's menu and entries: an icon column, the labels
// left-aligned.
StyleMenu {
    id: entriesMenu
    required property MenuEntries entries

    /// The entries are made the first time the menu opens: most of the menus that pages and rows
    /// declare are never opened.
    property bool entriesMade: false
    onAboutToShow: entriesMade = true

    Instantiator {
        active: entriesMenu.entriesMade
        model: entriesMenu.entries
        delegate: StyleMenuItem {
            id: item
            required property int index
            required property string name
            required property string kind
            required property string title
            required property string subtitle
            required property string iconName
            required property bool shown
            required property bool active
            required property bool marked
            readonly property bool isSeparator: kind === "separator"
            objectName: "menu" + name.charAt(0).toUpperCase() + name.slice(1)
            text: title
            enabled: active && !isSeparator
            hoverEnabled: !isSeparator
            visible: shown
            height: shown ? implicitHeight : 0
            implicitHeight: isSeparator ? 9 : Math.max(Style.menuItemHeight, implicitContentHeight + topPadding + bottomPadding)
            onTriggered: entriesMenu.entries.trigger(index)
            Accessible.checkable: marked
            Accessible.checked: marked
            contentItem: Item {
                implicitWidth: item.isSeparator ? 0 : line.implicitWidth
                implicitHeight: item.isSeparator ? 1 : line.implicitHeight
                Rectangle {
                    visible: item.isSeparator
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 1
                    color: item.palette.mid
                }
                RowLayout {
                    id: line
                    visible: !item.isSeparator
                    anchors.fill: parent
                    spacing: Style.gapSmall
                    IconImage {
                        objectName: "menuIcon"
                        Layout.preferredWidth: Style.iconSize
                        Layout.preferredHeight: Style.iconSize
                        // A check mark where the state the entry toggles is on, as a checked entry shows.
                        name: item.marked ? "checkmark" : item.iconName
                        sourceSize: Qt.size(Style.iconSize, Style.iconSize)
                        color: item.ink
                    }
                    ColumnLayout {
                        spacing: 0
                        Layout.fillWidth: true
                        Label {
                            objectName: "menuLabel"
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignLeft
                            text: item.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: item.ink
                        }
                        Label {
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignLeft
                            visible: item.subtitle !== ""
                            text: item.subtitle
                            textFormat: Text.PlainText
                            font: Style.captionFont
                            color: item.highlighted ? item.palette.highlightedText : item.palette.text
                            opacity: Style.secondaryOpacity
                        }
                    }
                }
            }
        }
        onObjectAdded: function(index, object) { entriesMenu.insertItem(index, object) }
        onObjectRemoved: function(index, object) { entriesMenu.removeItem(object) }
    }
}
