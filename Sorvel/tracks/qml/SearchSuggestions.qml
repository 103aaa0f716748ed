pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import BlurhashImage
import Sorvel.Tracks
import Sorvel.Style

// The suggestions under a section's search field: the library's album artists, albums, playlists and
// tracks whose names hold the term, in four titled sections, the typed part of each name in bold. It is
// as wide as its field and ends on a whole row; the field keeps the focus and hands Up, Down and
// Return over (moveCurrent, openCurrent).
Item {
    id: root
    property string term
    property bool shown: false
    /// The suggestions (PageModels.searchSuggestions); it follows term.
    required property SearchSuggestionsModel model
    readonly property alias popup: popup
    /// A row was opened.
    signal opened()

    function moveCurrent(step) {
        root.model.moveCurrent(step)
        if (root.model.currentIndex >= 0)
            list.positionViewAtIndex(root.model.currentIndex, ListView.Contain)
    }
    function openCurrent() {
        if (root.model.currentIndex < 0)
            return false
        const done = root.model.openCurrent()
        if (done)
            root.opened()
        return done
    }
    function openRow(row) {
        if (root.model.open(row))
            root.opened()
    }

    Binding { target: root.model; property: "term"; value: root.term }

    Popup {
        id: popup
        objectName: "searchSuggestions"
        parent: root
        // Clear of the toolbar's rule under the field.
        y: root.height + Style.gapSmall
        // Under its field, as wide as it.
        x: 0
        width: root.width
        readonly property real mostHeight: 440
        height: Math.min(implicitHeight, mostHeight)
        padding: 4
        focus: false
        modal: false
        closePolicy: Popup.NoAutoClose
        visible: root.shown

        contentItem: Item {
            implicitHeight: root.model.loading || root.model.noResults ? 56 : list.wholeHeight

            BusyIndicator {
                objectName: "suggestionsProgress"
                anchors.centerIn: parent
                visible: root.model.loading
                running: visible
                height: 32
                width: 32
            }

            Label {
                objectName: "suggestionsNoResults"
                anchors.centerIn: parent
                visible: root.model.noResults
                text: qsTr("No results.")
                opacity: Style.secondaryOpacity
            }

            ListView {
                id: list
                objectName: "suggestionsList"
                anchors.fill: parent
                visible: !root.model.loading && !root.model.noResults
                clip: true
                model: root.model
                currentIndex: root.model.currentIndex
                boundsBehavior: Flickable.StopAtBounds
                /// The rows' height, cut where the popup runs out to the last row it shows whole: no row
                /// is cut through, and no section title is left at the bottom without a row under it.
                readonly property real wholeHeight: {
                    const most = popup.mostHeight - popup.topPadding - popup.bottomPadding
                    if (contentHeight <= most)
                        return contentHeight
                    let fit = 0
                    let lastTop = 0
                    let title = false
                    const items = contentItem.children
                    for (let i = 0; i < items.length; ++i) {
                        const item = items[i]
                        const bottom = item.y - originY + item.height
                        if (item.visible && bottom <= most && bottom > fit) {
                            fit = bottom
                            lastTop = item.y - originY
                            title = item.section !== undefined
                        }
                    }
                    return title ? lastTop : fit
                }
                ScrollBar.vertical: StyleScrollBar {}
                Accessible.role: Accessible.List
                Accessible.name: qsTr("Search suggestions")

                section.property: "section"
                // A file of its own (see there), held by this item: a component only the list holds would be
                // collected as garbage.
                section.delegate: Qt.createComponent("SuggestionSectionHeading.qml", Component.PreferSynchronous, root)

                delegate: ListRow {
                    id: row
                    required property int index
                    required property string kind
                    required property string title
                    required property string titleMarkup
                    required property string subtitle
                    required property url artworkSource
                    required property string blurhash
                    required property bool rowEnabled
                    objectName: "suggestion:" + title
                    width: ListView.view.width
                    height: 44
                    // The covers on the section headings' left edge.
                    leftPadding: Style.gapSmall
                    enabled: rowEnabled
                    highlighted: index === root.model.currentIndex
                    focusPolicy: Qt.NoFocus
                    onClicked: root.openRow(index)
                    Accessible.name: title + ", " + subtitle

                    contentItem: RowLayout {
                        spacing: 8
                        // Artists are round, the rest have small rounded corners.
                        RoundedCover {
                            objectName: "suggestionCover"
                            Layout.preferredWidth: 32
                            Layout.preferredHeight: 32
                            source: row.artworkSource
                            blurhash: row.blurhash
                            fitMode: BlurhashImage.Fit
                            radius: row.kind === "artist" ? 16 : 4
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Label {
                                objectName: "suggestionTitle"
                                Layout.fillWidth: true
                                // Escaped by the model: only its bold is markup.
                                text: row.titleMarkup
                                textFormat: Text.StyledText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            Label {
                                Layout.fillWidth: true
                                text: row.subtitle
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                opacity: row.highlighted ? Style.secondaryOnTintOpacity : Style.secondaryOpacity
                                font: Style.captionFont
                            }
                        }
                    }
                }
            }
        }
    }
}
