pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.qmlmodels
import Sorvel.Tracks
import Sorvel.Style

// A track list: a scrolling list of a header row (the `header` slot, the Play and Shuffle buttons and
// the search field), the rows (disc headings, work headings and tracks), the summary ("2021",
// "12 tracks · 48 minutes") and the `footer` slot (the "More by" section). The album page, the
// playlist page and the favourites embed it.
//
// API
//   model                     the TrackListModel it shows (PageModels.trackList), which plays and
//                             follows the playing track
//   menuModel                 the rows' TrackMenuModel (PageModels.trackMenu); none: one of its own
//                             that acts on nothing
//   icons                     the page's IconTable
//   source, sourceId          what it lists: TrackListModel.Album / Playlist (with the id),
//                             TrackListModel.Favorites, or TrackListModel.Tracks with `trackIds`
//   trackIds                  the tracks of a Tracks source, in the order shown and played
//   playlistStyle             artwork in front and the artists line (default false: the album style)
//   showTrackNumber, showArtistLabel   the album style's two flags (default true, false)
//   allowGroupingByMovement   work headings over runs of one work (default false)
//   showFavoriteIndicator, showDownloadedIndicator   the trailing markers the rows may show
//   highlightedTrackId        that row starts highlighted; 300 ms after the first rows arrive the
//                             list scrolls it to the centre
//   searchEnabled             the search field on the buttons' row (default true); its text filters
//   showQuickPlay             the Play and Shuffle buttons (default true); they emit play() and
//                             shuffle(), which the page turns into its own play and shuffle
//   quickPlayTools            a Component shown beside Shuffle (a page's "More…"); none by default
//   releaseYear               first line of the summary when not 0
//   header, footer            Components: the page's header (usually a TrackListHeader) above the
//                             buttons, hidden while the search field has focus; and what follows the
//                             summary (usually a MoreByArtistSection)
//   playsOnActivate           default true: a click on a track row plays the source from that row
//                             through the model; either way trackActivated(trackId, position) is emitted
// A right click on a track row opens the track menu (a ring marks the row while it is open). Keys:
// Up/Down, Page Up/Down and Home/End move the keyboard row over the tracks, Return plays it, the menu
// key or Shift+F10 opens its menu, letters move to the first track whose title starts with them.
FocusScope {
    id: list

    required property TrackListModel model
    property TrackMenuModel menuModel: TrackMenuModel {}
    property var icons: null
    property int source: TrackListModel.NoSource
    property string sourceId
    property var trackIds: []
    property bool playlistStyle: false
    property bool showTrackNumber: true
    property bool showArtistLabel: false
    property bool allowGroupingByMovement: false
    property bool showFavoriteIndicator: true
    property bool showDownloadedIndicator: true
    property string highlightedTrackId
    property bool searchEnabled: true
    property bool showQuickPlay: true
    property Component quickPlayTools: null
    property int releaseYear: 0
    property Component header: null
    property Component footer: null
    property bool playsOnActivate: true
    readonly property alias view: listView
    readonly property bool searchFocused: searchField.activeFocus

    signal play()
    signal shuffle()
    signal trackActivated(string trackId, int position)
    /// A right click on a track row, after which its menu opens.
    signal trackMenuRequested(string trackId, int row)
    /// A row began to be dragged out as a track.
    signal trackDragStarted(string trackId)
    readonly property alias menu: trackMenu

    /// The row whose menu is open, -1 for none.
    property int menuRow: -1
    readonly property alias typeAhead: typeAhead

    function openMenu(trackId, row, ignored, atRow) {
        list.trackMenuRequested(trackId, row)
        if (trackId === "")
            return
        trackMenu.trackId = trackId
        trackMenu.isIgnored = ignored
        list.menuRow = row
        const rowItem = atRow ? listView.itemAtIndex(row) : null
        // From the keyboard the menu opens under the row, not where the pointer happens to be.
        if (rowItem) {
            const at = rowItem.mapToItem(listView, 24, rowItem.height)
            trackMenu.popup(listView, at.x, Math.min(listView.height - 8, at.y))
        } else {
            trackMenu.popup()
        }
    }
    function openMenuOfRow(row) {
        if (row < 0 || list.kindAt(row) !== "track")
            return
        const index = list.model.index(row, 0)
        list.openMenu(list.model.data(index, TrackListModel.TrackIdRole), row,
                      list.model.data(index, TrackListModel.IgnoredRole), true)
    }
    /// The keyboard row moves to `row` (a track row) and comes into view.
    function moveTo(row) {
        if (row < 0)
            return
        listView.currentIndex = row
        listView.followTop = false
        listView.positionViewAtIndex(row, ListView.Contain)
    }
    /// The first track row from `from` on (wrapping) whose title starts with `prefix`; -1 for none.
    function trackRowWithPrefix(prefix, from) {
        const rows = listView.count
        const wanted = prefix.toLowerCase()
        for (let i = 0; i < rows; ++i) {
            const row = ((from + i) % rows + rows) % rows
            if (list.kindAt(row) !== "track")
                continue
            const index = list.model.index(row, 0)
            const title = TrackRowRules.stripMovement(list.model.data(index, TrackListModel.NameRole),
                                                      list.model.data(index, TrackListModel.MovementRole))
            if (title.toLowerCase().startsWith(wanted))
                return row
        }
        return -1
    }

    TypeAhead {
        id: typeAhead
        find: list.trackRowWithPrefix
    }

    TrackMenu {
        id: trackMenu
        objectName: "trackMenu"
        model: list.menuModel
        currentTrackId: list.model.currentTrackId
        playlistStyle: list.playlistStyle
        onClosed: list.menuRow = -1
    }

    Binding { target: list.model; property: "source"; value: list.source }
    Binding { target: list.model; property: "sourceId"; value: list.sourceId }
    Binding { target: list.model; property: "trackIds"; value: list.trackIds }
    Binding { target: list.model; property: "playlistStyle"; value: list.playlistStyle }
    Binding { target: list.model; property: "allowGroupingByMovement"; value: list.allowGroupingByMovement }
    Binding { target: list.model; property: "highlightedTrackId"; value: list.highlightedTrackId }
    Binding { target: list.model; property: "playsOnActivate"; value: list.playsOnActivate }
    Binding { target: list.model; property: "query"; value: list.searchEnabled ? list.query : "" }
    Connections {
        target: list.model
        function onActivated(trackId, position) { list.trackActivated(trackId, position) }
        // The first time the highlighted track is among the rows, it is scrolled to; once.
        function onRowsRefreshed() {
            if (!list.highlightScrolled && list.highlightedTrackId !== "" && list.model.rowOfTrack(list.highlightedTrackId) >= 0) {
                list.highlightScrolled = true
                highlightTimer.start()
            }
        }
    }
    property string query: ""
    property bool highlightScrolled: false

    // Give the rows time to be laid out, then bring the highlighted one to the middle.
    Timer {
        id: highlightTimer
        interval: 300
        onTriggered: {
            const row = list.model.rowOfTrack(list.highlightedTrackId)
            if (row >= 0) {
                listView.followTop = false
                listView.positionViewAtIndex(row, ListView.Center)
            }
        }
    }

    function activateRow(row) {
        listView.currentIndex = row
        list.model.activate(row)
    }
    function nextTrackRow(from, step) {
        for (let r = from + step; r >= 0 && r < listView.count; r += step)
            if (kindAt(r) === "track")
                return r
        return from
    }
    function kindAt(row) { return list.model.data(list.model.index(row, 0), TrackListModel.KindRole) }

    ListView {
        id: listView
        objectName: "trackListView"
        anchors.fill: parent
        clip: true
        focus: true
        activeFocusOnTab: true
        model: list.model
        currentIndex: -1
        highlightFollowsCurrentItem: false
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: false
        // A header that grows (the cover arrives) would otherwise push itself above the top: until the
        // person scrolls, the list stays at its beginning.
        property bool followTop: true
        onMovementStarted: followTop = false
        ScrollBar.vertical: StyleScrollBar {}

        Accessible.role: Accessible.List
        Accessible.name: qsTr("Tracks")

        // The rows a page holds, less one so that the row moved to stays in view.
        readonly property int pageRows: Math.max(1, Math.floor(height / 44) - 1)

        Keys.onPressed: function(event) {
            const step = function(count, direction) {
                let row = listView.currentIndex
                for (let i = 0; i < count; ++i)
                    row = list.nextTrackRow(row, direction)
                return row
            }
            const move = function(row) {
                typeAhead.clear()
                list.moveTo(row)
                event.accepted = true
            }
            if (event.key === Qt.Key_Down) {
                move(step(1, 1))
            } else if (event.key === Qt.Key_Up) {
                move(step(1, -1))
            } else if (event.key === Qt.Key_PageDown) {
                move(step(listView.pageRows, 1))
            } else if (event.key === Qt.Key_PageUp) {
                move(step(listView.pageRows, -1))
            } else if (event.key === Qt.Key_Home) {
                move(list.nextTrackRow(-1, 1))
            } else if (event.key === Qt.Key_End) {
                move(list.nextTrackRow(listView.count, -1))
            } else if (event.key === Qt.Key_Return && !(event.modifiers & Qt.KeypadModifier)) {
                if (listView.currentIndex >= 0)
                    list.model.activate(listView.currentIndex)
                event.accepted = true
            } else if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                list.openMenuOfRow(listView.currentIndex)
                event.accepted = true
            } else {
                const row = typeAhead.handle(event, listView.currentIndex)
                if (row >= 0)
                    list.moveTo(row)
            }
        }

        // Qt 6.4 makes a list's header and footer in a context of their own, which a component of a file
        // like this one refuses: the list shows the two items below through slots of a file of their own.
        header: list.slot
        footer: list.slot
        onHeaderItemChanged: if (headerItem) (headerItem as TrackListSlot).content = headerRow
        onFooterItemChanged: if (footerItem) (footerItem as TrackListSlot).content = footerColumn
        delegate: rowChooser

        DelegateChooser {
            id: rowChooser
            role: "kind"
            DelegateChoice {
                roleValue: "disc"
                Label {
                    required property string heading
                    objectName: "discHeading"
                    width: listView.width
                    leftPadding: 16
                    rightPadding: 16
                    topPadding: 16
                    bottomPadding: 4
                    text: heading
                    textFormat: Text.PlainText
                    font.weight: Font.DemiBold
                }
            }
            DelegateChoice {
                roleValue: "work"
                Item {
                    required property string heading
                    required property bool firstInSection
                    objectName: "workHeading"
                    width: listView.width
                    implicitHeight: workLabel.implicitHeight + workLabel.anchors.topMargin + 4
                    Label {
                        id: workLabel
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        // Indented past the number column, as the titles are.
                        anchors.leftMargin: 16 + (list.showTrackNumber && !list.playlistStyle ? list.model.leadingItemWidth + 12 : 0)
                        anchors.rightMargin: 16
                        anchors.topMargin: parent.firstInSection ? 0 : 16
                        text: parent.heading
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.weight: Font.Medium
                        color: Style.faded(palette.text, Style.secondaryOpacity)
                    }
                }
            }
            DelegateChoice {
                roleValue: "track"
                Rectangle {
                    id: trackRow
                    required property int index
                    required property string key
                    required property string trackId
                    required property string name
                    required property string movement
                    required property string artists
                    required property int durationInSeconds
                    required property int trackIndex
                    required property bool isFavorite
                    required property bool isIgnored
                    required property int downloadStatus
                    required property string imageItemId
                    required property string imageTag
                    required property string blurhash
                    required property bool highlighted
                    objectName: "trackRow"
                    readonly property bool keyboardRow: listView.currentIndex === index && listView.activeFocus
                    /// The row a context menu works on while it is open.
                    readonly property bool menuTarget: list.menuRow === index && trackMenu.visible
                    width: listView.width
                    implicitHeight: item.implicitHeight
                    color: keyboardRow
                           ? Style.pressFill
                           : (hover.hovered ? Style.hoverFill : Style.none)
                    Accessible.role: Accessible.ListItem
                    Accessible.name: {
                        const parts = [item.title]
                        if (trackRow.artists !== "")
                            parts.push(trackRow.artists)
                        if (item.current)
                            parts.push(qsTr("playing"))
                        return parts.join(", ")
                    }
                    Accessible.selected: keyboardRow
                    Accessible.onPressAction: list.activateRow(trackRow.index)

                    Rectangle {
                        objectName: "rowRing"
                        anchors.fill: parent
                        anchors.leftMargin: 4
                        anchors.rightMargin: 4
                        visible: trackRow.menuTarget || trackRow.keyboardRow
                        radius: 4
                        color: "transparent"
                        border.width: 2
                        border.color: trackRow.palette.highlight
                    }

                    TrackRowItem {
                        id: item
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: 16
                        anchors.rightMargin: 16
                        rowStyle: list.playlistStyle ? "playlist" : "album"
                        showTrackNumber: list.showTrackNumber
                        showArtistLabel: list.showArtistLabel
                        leadingItemWidth: list.model.leadingItemWidth
                        trackId: trackRow.trackId
                        name: trackRow.name
                        movement: trackRow.movement
                        artists: trackRow.artists
                        durationInSeconds: trackRow.durationInSeconds
                        trackIndex: trackRow.trackIndex
                        isFavorite: trackRow.isFavorite
                        isIgnored: trackRow.isIgnored
                        downloadStatus: trackRow.downloadStatus
                        artworkSource: list.playlistStyle ? TrackRowRules.artworkSource(trackRow.imageItemId, trackRow.imageTag) : ""
                        blurhash: trackRow.blurhash
                        showFavoriteIndicator: list.showFavoriteIndicator
                        showDownloadedIndicator: list.showDownloadedIndicator
                        currentTrackId: list.model.currentTrackId
                        highlighted: trackRow.highlighted
                        icons: list.icons
                        onTrackDragStarted: function(trackId) { list.trackDragStarted(trackId) }
                    }
                    HoverHandler { id: hover }
                    TapHandler {
                        id: rowTap
                        acceptedButtons: Qt.LeftButton
                        onTapped: {
                            listView.forceActiveFocus()
                            // A click plays: the second click of a double click would start the row
                            // its first click just started over again.
                            if (rowTap.tapCount > 1)
                                return
                            list.activateRow(trackRow.index)
                        }
                    }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: list.openMenu(trackRow.trackId, trackRow.index, trackRow.isIgnored, false)
                    }
                }
            }
        }

    }

    // The list's child: a component only a view holds would be collected as garbage.
    readonly property Component slot: Qt.createComponent("TrackListSlot.qml", Component.PreferSynchronous, list)
    // What the list's slots show; a slot takes its item away from here.
    Item {
        visible: false
        Item {
            id: headerRow
            width: listView.width
            implicitHeight: headerColumn.implicitHeight + headerColumn.anchors.topMargin + 8
            onHeightChanged: if (listView.followTop) Qt.callLater(listView.positionViewAtBeginning)
            ColumnLayout {
                id: headerColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                anchors.topMargin: list.header ? 16 : 0
                spacing: 16
                ComponentHost {
                    objectName: "headerSlot"
                    Layout.fillWidth: true
                    component: list.header
                    visible: !list.searchFocused && item !== null
                }
                QuickPlayActions {
                    Layout.fillWidth: true
                    visible: list.showQuickPlay
                    icons: list.icons
                    tools: list.quickPlayTools
                    onPlay: list.play()
                    onShuffle: list.shuffle()
                }
                StyleTextField {
                    id: searchField
                    objectName: "trackSearchField"
                    Layout.fillWidth: true
                    visible: list.searchEnabled
                    iconName: "edit-find"
                    clearable: true
                    placeholderText: qsTr("Search")
                    text: list.query
                    onTextChanged: list.query = text
                    Keys.onEscapePressed: { text = ""; listView.forceActiveFocus() }
                }
            }
        }

        ColumnLayout {
            id: footerColumn
            width: listView.width
            spacing: 4
            Label {
                objectName: "noTracks"
                Layout.fillWidth: true
                Layout.topMargin: 24
                Layout.bottomMargin: 24
                visible: list.model.loaded && list.model.trackCount === 0
                text: qsTr("No tracks available")
                horizontalAlignment: Text.AlignHCenter
                font: Style.headlineFont
                color: Style.faded(palette.text, Style.secondaryOpacity)
            }
            ColumnLayout {
                objectName: "summary"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 12
                Layout.bottomMargin: 8
                spacing: 4
                Label {
                    objectName: "summaryYear"
                    visible: list.releaseYear !== 0
                    text: String(list.releaseYear)
                    color: Style.faded(palette.text, Style.secondaryOpacity)
                    font: Style.captionFont
                }
                Label {
                    objectName: "summaryCount"
                    text: list.model.summary
                    textFormat: Text.PlainText
                    color: Style.faded(palette.text, Style.secondaryOpacity)
                    font: Style.captionFont
                }
            }
            ComponentHost {
                objectName: "footerSlot"
                Layout.fillWidth: true
                Layout.bottomMargin: 16
                component: list.footer
            }
        }
    }
}
