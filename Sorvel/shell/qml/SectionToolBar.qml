pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Session
import Sorvel.Shell
import Sorvel.Style

// A section's toolbar: Back, the page's title, the search field, the sync indicator, lyrics and queue.
ToolBar {
    id: bar
    required property IconTable icons
    property string title
    property bool canGoBack: false
    property bool regular: false
    property SyncStatusLabelModel syncStatus: null
    property bool showUpNextInspector: false
    /// The section on screen: each keeps its own search text.
    property string searchScope
    readonly property string searchText: search.text
    /// The suggestions list under the field (its root takes term and shown and has
    /// moveCurrent(step) and openCurrent()); none: a placeholder that names the term.
    property Component suggestionsComponent: null
    /// The page's own toolbar item (its "More…" menu), if it has one: after the search field.
    property Component pageTools: null
    /// Escape put the suggestions away; the next edit brings them back.
    property bool suggestionsDismissed: false

    signal backRequested()
    signal queueToggled()
    signal lyricsRequested()

    /// The search field has the keyboard.
    readonly property bool searchFocused: field.activeFocus
    /// The compact window shows a find button in the field's place (the page's own field is then the only
    /// one shown); the button opens the field, and it closes again when it loses the keyboard empty.
    property bool searchOpened: false
    readonly property bool searchCollapsed: !bar.regular && !bar.searchOpened && search.text === ""
    function openSearch(reason) {
        bar.searchOpened = true
        field.forceActiveFocus(reason)
    }
    function focusSearch() {
        bar.openSearch(Qt.ShortcutFocusReason)
        field.selectAll()
    }
    /// Puts `text` in the search field (its suggestions follow) and the focus there.
    function searchFor(text) {
        bar.suggestionsDismissed = false
        search.text = text
        bar.openSearch(Qt.OtherFocusReason)
        field.cursorPosition = field.length
    }

    /// The search field's least width: narrower only where the toolbar's buttons would otherwise run out
    /// (a compact toolbar's field, opened, keeps its whole least).
    readonly property int searchLeast: bar.regular ? 160 : Style.searchMinWidth
    /// What the items beside the title take at their least, with the gaps between them.
    readonly property real othersLeast: {
        let least = backButton.implicitWidth + (bar.searchCollapsed ? findButton.implicitWidth : searchLeast)
            + lyricsButton.implicitWidth
        let items = 3
        if (pageToolsLoader.visible) {
            least += pageToolsLoader.implicitWidth
            ++items
        }
        if (syncIndicator.visible) {
            least += syncIndicator.implicitWidth
            ++items
        }
        if (queueButton.visible) {
            least += queueButton.implicitWidth
            ++items
        }
        // The gaps: one more beside the title.
        return least + items * row.spacing
    }

    implicitHeight: Style.toolbarHeight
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
        id: row
        anchors.fill: parent
        spacing: 8

        ToolbarButton {
            id: backButton
            objectName: "backButton"
            icon.name: bar.icons.name("chevron.left")
            text: qsTr("Back")
            shortcut: "Alt+Left"
            enabled: bar.canGoBack
            focusPolicy: Qt.TabFocus
            onClicked: bar.backRequested()
        }

        // Text, not Label: a Label reads as static text once a screen reader listens.
        Text {
            id: titleText
            objectName: "sectionTitle"
            // The room the other items leave at their least: the title keeps a readable start of
            // itself or goes (the item stays, as the spacer before the search field), never cut down
            // to a letter or two.
            readonly property real room: bar.availableWidth - bar.othersLeast
            readonly property real least: Math.min(titleMetrics.advanceWidth, Style.toolbarTitleMinWidth)
            readonly property bool fits: bar.title.length > 0 && room >= least
            Layout.fillWidth: true
            Layout.minimumWidth: fits ? least : 0
            text: fits ? bar.title : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Style.windowText
            font.pointSize: Style.headlineSize
            font.weight: Font.DemiBold
            // The pages with a heading of their own leave this one empty: no empty heading then.
            Accessible.role: text.length > 0 ? Accessible.Heading : Accessible.StaticText
            Accessible.name: text

            TextMetrics {
                id: titleMetrics
                font: titleText.font
                text: bar.title
            }
        }

        ToolbarButton {
            id: findButton
            objectName: "searchButton"
            visible: bar.searchCollapsed
            icon.name: bar.icons.name("magnifyingglass")
            text: qsTr("Search")
            shortcut: "Ctrl+F"
            focusPolicy: Qt.TabFocus
            onClicked: bar.openSearch(Qt.MouseFocusReason)
        }

        StyleTextField {
            id: field
            objectName: "searchField"
            visible: !bar.searchCollapsed
            // Put away again once it has lost the keyboard with nothing in it.
            onActiveFocusChanged: if (!activeFocus && text === "") bar.searchOpened = false
            iconName: bar.icons.name("magnifyingglass")
            clearable: true
            // 240 to 320 wide; narrower only where the toolbar's buttons would otherwise run out of it.
            Layout.fillWidth: true
            Layout.minimumWidth: bar.searchLeast
            Layout.preferredWidth: Math.max(Style.searchMinWidth, Math.min(Style.searchMaxWidth, bar.width * 0.3))
            Layout.maximumWidth: Layout.preferredWidth
            placeholderText: qsTr("Search")
            text: search.text
            onTextEdited: { bar.suggestionsDismissed = false; search.text = text }
            Accessible.role: Accessible.EditableText
            Accessible.name: qsTr("Search")
            readonly property bool suggestionsShown: field.activeFocus && search.showsSuggestions && !bar.suggestionsDismissed
            // What the app's component made, whichever type it is; a list of suggestions moves and opens.
            readonly property var made: suggestions.item
            readonly property var list: made && made.moveCurrent !== undefined ? made : null
            Keys.onEscapePressed: {
                if (field.suggestionsShown)
                    bar.suggestionsDismissed = true
                else if (text !== "")
                    search.text = ""
                else if (!bar.regular) {
                    bar.searchOpened = false
                    findButton.forceActiveFocus(Qt.OtherFocusReason)
                }
                else
                    focus = false
            }
            Keys.onDownPressed: function(event) {
                if (field.suggestionsShown && field.list)
                    field.list.moveCurrent(1)
                else
                    event.accepted = false
            }
            Keys.onUpPressed: function(event) {
                if (field.suggestionsShown && field.list)
                    field.list.moveCurrent(-1)
                else
                    event.accepted = false
            }
            Keys.onReturnPressed: function(event) {
                event.accepted = field.suggestionsShown && field.list !== null && field.list.openCurrent()
            }

            ComponentHost {
                id: suggestions
                anchors.fill: parent
                // Made anew each time the term reaches two characters.
                active: search.showsSuggestions
                component: bar.suggestionsComponent ? bar.suggestionsComponent : placeholderSuggestions
                Binding { target: suggestions.item; property: "term"; value: search.text; when: suggestions.item !== null }
                Binding { target: suggestions.item; property: "shown"; value: field.suggestionsShown; when: suggestions.item !== null }
                Connections {
                    target: suggestions.item
                    ignoreUnknownSignals: true
                    function onOpened() { bar.suggestionsDismissed = true }
                }
            }
            Component {
                id: placeholderSuggestions
                Item {
                    property alias term: placeholder.term
                    property alias shown: placeholder.shown
                    SearchSuggestionsPopup {
                        id: placeholder
                        objectName: "searchSuggestions"
                    }
                }
            }
        }

        ComponentHost {
            id: pageToolsLoader
            objectName: "pageTools"
            component: bar.pageTools
            active: bar.pageTools !== null
            visible: item !== null
        }

        ComponentHost {
            id: syncIndicator
            objectName: "syncIndicator"
            active: bar.syncStatus !== null && bar.syncStatus.active
            visible: active
            component: SyncStatusLabel { model: bar.syncStatus }
        }

        ToolbarButton {
            id: lyricsButton
            objectName: "lyricsButton"
            icon.name: bar.icons.name("quote.bubble")
            text: qsTr("View lyrics")
            focusPolicy: Qt.TabFocus
            onClicked: bar.lyricsRequested()
        }

        ToolbarButton {
            id: queueButton
            objectName: "queueButton"
            visible: bar.regular
            icon.name: bar.icons.name("list.bullet")
            text: qsTr("View queue")
            shortcut: "Ctrl+I"
            // Shows the pane's state; the pane's flag is the truth, so the button never toggles itself.
            checked: bar.showUpNextInspector
            Accessible.checkable: true
            Accessible.checked: checked
            focusPolicy: Qt.TabFocus
            onClicked: bar.queueToggled()
        }
    }
}
