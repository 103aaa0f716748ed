import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Session
import Sorvel.Shell

// A section's toolbar: Back, the page's title, the search field, the sync indicator, lyrics and queue.
ToolBar {
    id: bar
    required property IconTable icons
    property string title
    property bool canGoBack: false
    property bool regular: false
    property QtObject syncStatus: null
    property bool showUpNextInspector: false
    /// The section on screen: each keeps its own search text.
    property string searchScope
    readonly property string searchText: search.text

    signal backRequested()
    signal queueToggled()
    signal lyricsRequested()

    function focusSearch() {
        field.forceActiveFocus(Qt.ShortcutFocusReason)
        field.selectAll()
    }

    implicitHeight: 44
    leftPadding: 8
    rightPadding: 8
    topPadding: 0
    bottomPadding: 0

    SearchState {
        id: search
        scope: bar.searchScope
    }

    background: Rectangle {
        color: bar.palette.window
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: bar.palette.mid
            opacity: 0.5
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 8

        ToolButton {
            objectName: "backButton"
            icon.name: bar.icons.name("chevron.left")
            icon.color: palette.buttonText
            text: qsTr("Back")
            display: AbstractButton.IconOnly
            enabled: bar.canGoBack
            opacity: enabled ? 1 : 0.35
            focusPolicy: Qt.TabFocus
            Accessible.name: text
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: text
            onClicked: bar.backRequested()
        }

        Label {
            objectName: "sectionTitle"
            Layout.fillWidth: true
            text: bar.title
            elide: Text.ElideRight
            font.pixelSize: Math.round(bar.font.pixelSize * 1.25)
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        TextField {
            id: field
            objectName: "searchField"
            Layout.preferredWidth: Math.max(240, Math.min(320, bar.width * 0.3))
            placeholderText: qsTr("Search")
            selectByMouse: true
            text: search.text
            onTextEdited: search.text = text
            Accessible.role: Accessible.EditableText
            Accessible.name: qsTr("Search")
            Keys.onEscapePressed: {
                if (text !== "")
                    search.text = ""
                else
                    focus = false
            }

            SearchSuggestionsPopup {
                objectName: "searchSuggestions"
                term: search.text
                shown: field.activeFocus && search.showsSuggestions
            }
        }

        Loader {
            objectName: "syncIndicator"
            active: bar.syncStatus !== null && bar.syncStatus.active
            visible: active
            sourceComponent: SyncStatusLabel { model: bar.syncStatus }
        }

        ToolButton {
            objectName: "lyricsButton"
            icon.name: bar.icons.name("quote.bubble")
            icon.color: palette.buttonText
            text: qsTr("View lyrics")
            display: AbstractButton.IconOnly
            focusPolicy: Qt.TabFocus
            Accessible.name: text
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: text
            onClicked: bar.lyricsRequested()
        }

        ToolButton {
            objectName: "queueButton"
            visible: bar.regular
            icon.name: bar.icons.name("list.bullet")
            icon.color: palette.buttonText
            text: qsTr("View queue")
            display: AbstractButton.IconOnly
            // Shows the pane's state; the pane's flag is the truth, so the button never toggles itself.
            checked: bar.showUpNextInspector
            Accessible.checkable: true
            Accessible.checked: checked
            focusPolicy: Qt.TabFocus
            Accessible.name: text
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: text
            onClicked: bar.queueToggled()
        }
    }
}
