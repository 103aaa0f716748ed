pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Style

// What a screen shows when it has nothing to list: an icon, a title and a line saying why or what to do.
Control {
    id: state
    padding: 24
    required property IconTable icons
    property string title
    /// An icon key of the icon table ("music.note", "square.stack", ...).
    property string symbol
    property string description
    /// A second line: how to fill the screen.
    property string hint

    Accessible.role: Accessible.StaticText
    Accessible.name: title

    contentItem: Item {
        ColumnLayout {
            anchors.centerIn: parent
            width: Math.min(parent.width, 420)
            spacing: 8

            IconImage {
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: 4
                name: state.icons.name(state.symbol)
                sourceSize.width: 48
                sourceSize.height: 48
                color: state.palette.placeholderText
                visible: state.symbol.length > 0
            }
            Label {
                objectName: "emptyStateTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: state.title
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: Style.headlineFont
            }
            Label {
                objectName: "emptyStateDescription"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: state.description
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: state.palette.placeholderText
                visible: text.length > 0
            }
            Label {
                objectName: "emptyStateHint"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: state.hint
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: state.palette.placeholderText
                font: Style.captionFont
                visible: text.length > 0
            }
        }
    }
}
