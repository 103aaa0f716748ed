pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One titled section of a settings pane: the title in a right-aligned label column, the content beside
// it, the label on the content's first text line.
RowLayout {
    id: section
    property string title
    default property alias content: column.data
    property int bottomPadding: 0
    readonly property int labelWidth: 110

    Layout.fillWidth: true
    Layout.bottomMargin: bottomPadding
    spacing: 12

    Label {
        Layout.preferredWidth: section.labelWidth
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 4
        horizontalAlignment: Text.AlignRight
        text: section.title.length > 0 ? section.title + ":" : ""
        elide: Text.ElideRight
    }
    ColumnLayout {
        id: column
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        spacing: 8
    }
}
