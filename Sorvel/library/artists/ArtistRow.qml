pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import BlurhashImage
import Sorvel.Style

// One artist of a list: the round picture and the name. The whole row, the empty space included,
// takes the click.
ListRow {
    id: row
    required property string name
    required property url artwork
    required property string blurhash
    implicitHeight: 52
    leftPadding: Style.margin
    rightPadding: Style.margin
    Accessible.name: name
    contentItem: RowLayout {
        spacing: 12
        Item {
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            Layout.alignment: Qt.AlignVCenter
            clip: true
            BlurhashImage {
                anchors.fill: parent
                source: row.artwork
                blurhash: row.blurhash
            }
            // The circle: a ring in the list's colour covers the square's corners (no shader needed,
            // so it draws with every scene graph backend).
            Rectangle {
                anchors.centerIn: parent
                width: parent.width + 20
                height: width
                radius: width / 2
                color: "transparent"
                border.width: 10
                border.color: row.palette.base
            }
        }
        Label {
            objectName: "artistName"
            Layout.fillWidth: true
            text: row.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
