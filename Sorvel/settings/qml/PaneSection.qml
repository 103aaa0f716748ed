pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One titled section of a settings pane: the title in a right-aligned label column, the content beside
// it, the title on the baseline of the content's first text line.
RowLayout {
    id: section
    property string title
    default property alias content: column.data
    property int bottomPadding: 0
    readonly property int labelWidth: 110
    /// The baseline of the content's first shown line, from the content's top; a section whose first
    /// item tells no baseline (a row of sliders) sets it.
    property real firstBaseline: {
        const items = column.children
        for (let i = 0; i < items.length; ++i) {
            if (items[i].visible)
                return items[i].y + items[i].baselineOffset
        }
        return titleLabel.baselineOffset
    }

    Layout.fillWidth: true
    Layout.bottomMargin: bottomPadding
    spacing: 12

    Label {
        id: titleLabel
        objectName: "sectionTitle"
        Layout.preferredWidth: section.labelWidth
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: Math.max(0, section.firstBaseline - baselineOffset)
        horizontalAlignment: Text.AlignRight
        text: section.title.length > 0 ? section.title + ":" : ""
        elide: Text.ElideRight
    }
    ColumnLayout {
        id: column
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: Math.max(0, titleLabel.baselineOffset - section.firstBaseline)
        spacing: 8
    }
}
