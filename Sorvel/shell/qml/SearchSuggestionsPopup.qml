pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Style

// The suggestions under a section's search field, from two characters on. What they list comes with
// the library search; until then the popup names the term it will search for.
Popup {
    id: popup
    property string term
    property bool shown: false

    y: parent ? parent.height + 4 : 0
    width: parent ? Math.max(parent.width, 300) : 300
    padding: 12
    focus: false
    modal: false
    closePolicy: Popup.CloseOnEscape
    onShownChanged: shown ? open() : close()

    contentItem: ColumnLayout {
        spacing: 4
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Search suggestions")
        Label {
            objectName: "suggestionsTerm"
            Layout.fillWidth: true
            text: qsTr("Search for “%1”").arg(popup.term)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.weight: Font.DemiBold
        }
        Label {
            Layout.fillWidth: true
            text: qsTr("Matching artists, albums and songs will appear here.")
            wrapMode: Text.WordWrap
            opacity: Style.secondaryOpacity
        }
    }
}
