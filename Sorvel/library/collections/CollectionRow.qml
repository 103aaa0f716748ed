pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Style

// One row of the collections screen: a coloured tile, the name and the number of albums.
ListRow {
    id: row
    required property IconTable icons
    property string title
    property string subtitle
    property color tileColor
    property string symbol
    signal activated()

    function activate() { row.activated() }

    implicitHeight: 56
    leftPadding: Style.margin
    rightPadding: Style.margin
    Accessible.name: title
    onClicked: row.activated()

    contentItem: RowLayout {
        spacing: 12
        SymbolTile {
            icons: row.icons
            symbol: row.symbol
            color: row.tileColor
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "rowTitle"
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Label {
                objectName: "rowSubtitle"
                Layout.fillWidth: true
                text: row.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                opacity: Style.secondaryOpacity
                font: Style.captionFont
            }
        }
    }
}
