pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import BlurhashImage
import Sorvel.Shell
import Sorvel.Library
import Sorvel.Tracks
import Sorvel.Style

// The album page's wide layout: the header band, then Play and Shuffle, the tracks as buttons by disc
// and "More by"; no in-list search, no highlight and no grouping by movement.
ListView {
    id: list
    /// What it reads of the album page.
    required property AlbumPageContext context
    objectName: "albumWideLayout"
    model: list.context.album.tracks
    clip: true
    // Pulled down, the header stretches.
    boundsBehavior: Flickable.DragOverBounds
    reuseItems: true
    ScrollBar.vertical: StyleScrollBar {}
    readonly property real headerShare: (300 - (contentY - originY)) / 300
    // The keys walk the tracks: the list takes the focus, its rows none.
    currentIndex: -1
    activeFocusOnTab: true
    keyNavigationEnabled: false
    Accessible.role: Accessible.List
    Accessible.name: qsTr("Tracks")
    Keys.onPressed: (event) => listKeys.press(event)
    ListKeys {
        id: listKeys
        view: list
        titleRole: "title"
        hasMenu: true
        onActivate: (row) => list.context.album.playFrom(row)
        onMenuRequested: (row) => {
            const item = list.itemAtIndex(row)
            if (item)
                list.context.trackMenuRequested(item.trackId, item.ignored, item)
        }
    }

    // Qt 6.4 makes a list's header, footer and section headings in a context of their own, which a
    // component of a file like this one refuses: they are files of their own, and read the page
    // through the list (ListView.view). Each the list's child: a component only a view holds would be
    // collected as garbage.
    readonly property Component wideHeader: Qt.createComponent("AlbumWideHeader.qml", Component.PreferSynchronous, list)
    readonly property Component wideFooter: Qt.createComponent("AlbumWideFooter.qml", Component.PreferSynchronous, list)
    readonly property Component discHeading: Qt.createComponent("AlbumDiscHeading.qml", Component.PreferSynchronous, list)
    header: list.wideHeader
    footer: list.wideFooter

    section.property: "discNumber"
    section.criteria: ViewSection.FullString
    section.delegate: list.discHeading

    delegate: ListRow {
        id: row
        required property int index
        required property string trackId
        required property string title
        required property string artists
        required property string duration
        required property int indexNumber
        required property bool favorite
        required property bool ignored
        readonly property bool current: trackId === list.context.album.currentTrackId
        objectName: "albumTrack:" + index
        x: Style.margin
        width: list.context.columnWidth(ListView.view.width)
        height: Style.trackRowHeight
        leftPadding: Style.gapSmall
        rightPadding: Style.gapSmall
        highlighted: ListView.isCurrentItem && ListView.view.activeFocus
        Accessible.name: {
            const parts = [title]
            if (list.context.album.showArtistLabel && artists !== "")
                parts.push(artists)
            if (current)
                parts.push(qsTr("playing"))
            return parts.join(", ")
        }
        onClicked: list.context.album.playFrom(index)
        // Connected, so the second click of a double click raises no second clicked(): the row
        // its first click started plays on.
        onDoubleClicked: {}
        // A right click opens the menu and nothing else: the area takes the press, so the row's own
        // click, which plays, never sees it.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onClicked: list.context.trackMenuRequested(row.trackId, row.ignored, null)
        }

        contentItem: RowLayout {
            spacing: 12
            Item {
                Layout.preferredWidth: list.context.album.leadingItemWidth
                Layout.fillHeight: true
                visible: list.context.album.showTrackNumber || row.current
                Label {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !row.current
                    text: row.indexNumber > 0 ? row.indexNumber : ""
                    opacity: Style.secondaryOpacity
                }
                IconImage {
                    objectName: "playingMarker"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.current
                    name: list.context.icons.name("play.fill")
                    color: Style.accent
                    sourceSize: Qt.size(14, 14)
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    Layout.fillWidth: true
                    text: row.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: row.current ? Style.accent : row.palette.text
                }
                Label {
                    objectName: "trackArtists"
                    Layout.fillWidth: true
                    visible: list.context.album.showArtistLabel
                    text: row.artists
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    opacity: Style.secondaryOpacity
                    font: Style.captionFont
                }
            }
            FavouriteMark {
                objectName: "favoriteMarker"
                visible: row.favorite
                size: 14
            }
            Label {
                text: row.duration
                opacity: Style.secondaryOpacity
            }
        }
    }
}
