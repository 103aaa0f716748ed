pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Sorvel.Tracks
import Sorvel.Style

// The content of one track row: the number (album style) or the artwork (playlist style), the title
// with the artists line, and at the trailing edge the markers and the duration. It plays, highlights
// and dims as its values say and offers the track as a drag; clicks and menus belong to the list.
// The rules (download marker, marker kind, title under a work, current row) are TrackRowRules'.
Item {
    id: row

    // Style: "album" (showTrackNumber, showArtistLabel) or "playlist".
    property string rowStyle: "album"
    property bool showTrackNumber: true
    property bool showArtistLabel: false
    property int leadingItemWidth: 11
    // The track.
    property string trackId
    property string name
    property string movement
    property string artists
    property int durationInSeconds: 0
    property int trackIndex: 0            // 0: no number
    property bool isFavorite: false
    property bool isIgnored: false
    property int downloadStatus: -1       // -1: no download record
    property url artworkSource
    property string blurhash
    /// A caption before the duration (the size of its download); none when empty.
    property string detail
    // What the list allows and knows.
    property bool showFavoriteIndicator: true
    property bool showDownloadedIndicator: true
    property string currentTrackId
    /// Only the initial value: a highlighted row returns to plain after 0.8 s.
    property bool highlighted: false
    property var icons: null

    readonly property bool current: TrackRowRules.isCurrent(row.trackId, row.currentTrackId)
    readonly property bool playlistStyle: rowStyle === "playlist"
    readonly property bool numbered: !playlistStyle && showTrackNumber && trackIndex > 0
    readonly property color foreground: highlightActive || current ? palette.highlight : palette.text
    // The accent marks the title (and the mark) only: secondary text stays the text's, which reads.
    readonly property color secondary: Style.faded(palette.text, Style.secondaryOpacity)
    readonly property string title: TrackRowRules.stripMovement(row.name, row.movement)
    property bool highlightActive: false

    function icon(symbol) { return row.icons ? row.icons.name(symbol) : "" }

    implicitHeight: Math.max(layout.implicitHeight, 20) + 12
    opacity: isIgnored ? 0.6 : 1.0
    scale: highlightActive ? 1.02 : 1.0
    Behavior on scale { NumberAnimation { duration: 200 } }

    Component.onCompleted: highlightActive = highlighted
    Timer {
        running: row.highlightActive
        interval: 800
        onTriggered: row.highlightActive = false
    }

    // The drag payload; the row itself stays where it is.
    Drag.dragType: Drag.Automatic
    Drag.active: dragHandler.active && row.trackId !== ""
    Drag.supportedActions: Qt.CopyAction
    Drag.keys: ["dev.vanto.Sorvel.TrackId"]
    Drag.mimeData: ({ "dev.vanto.Sorvel.TrackId": JSON.stringify({ id: row.trackId }) })
    Drag.onDragStarted: row.trackDragStarted(row.trackId)
    signal trackDragStarted(string trackId)
    // A mouse drag on a row is the track's drag, not a flick of the list (the wheel and the scroll bar
    // scroll, as on the desktop).
    DragHandler {
        id: dragHandler
        target: null
        acceptedButtons: Qt.LeftButton
        grabPermissions: PointerHandler.CanTakeOverFromAnything
    }

    RowLayout {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        // The number cell.
        Item {
            objectName: "trackNumberCell"
            visible: row.numbered
            Layout.preferredWidth: row.leadingItemWidth
            // The title's first line: the number stands level with it.
            Layout.preferredHeight: Math.min(20, titleLabel.implicitHeight)
            Layout.alignment: Qt.AlignTop
            // Centred in the cell, which the list sizes to its widest number (the digits are the
            // font's tabular ones, so numbers of one length line up).
            Label {
                objectName: "trackNumber"
                anchors.centerIn: parent
                visible: !row.current
                text: row.trackIndex
                horizontalAlignment: Text.AlignHCenter
                color: row.secondary
            }
            IconImage {
                anchors.centerIn: parent
                visible: row.current
                name: row.icon("play.fill")
                sourceSize: Qt.size(14, 14)
                color: row.foreground
            }
        }

        // The artwork cell.
        Item {
            objectName: "artworkCell"
            visible: row.playlistStyle
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            RoundedCover {
                anchors.fill: parent
                radius: 4
                source: row.playlistStyle ? row.artworkSource : ""
                blurhash: row.blurhash
            }
            Rectangle {
                anchors.fill: parent
                visible: row.current
                radius: 4
                color: Style.veil
                IconImage {
                    anchors.centerIn: parent
                    name: row.icon("play.fill")
                    sourceSize: Qt.size(16, 16)
                    color: Style.onTile
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: row.numbered || (!row.playlistStyle && row.showTrackNumber) ? Qt.AlignTop : Qt.AlignVCenter
            spacing: 2
            Label {
                id: titleLabel
                objectName: "trackTitle"
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: row.foreground
                font.weight: row.highlightActive ? Font.Medium : Font.Normal
            }
            Label {
                objectName: "trackArtists"
                Layout.fillWidth: true
                visible: row.playlistStyle || row.showArtistLabel
                text: row.artists
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: row.secondary
                // The caption size, as the wide album's rows write their artists.
                font.pointSize: Style.captionSize
                font.weight: row.highlightActive ? Font.Medium : Font.Normal
            }
        }

        RowLayout {
            spacing: 8
            Layout.alignment: Qt.AlignVCenter
            IconImage {
                objectName: "ignoredMarker"
                visible: row.isIgnored
                name: row.icon("eye.slash")
                sourceSize: Qt.size(14, 14)
                color: row.secondary
            }
            FavouriteMark {
                objectName: "favoriteMarker"
                visible: !row.isIgnored && row.showFavoriteIndicator && row.isFavorite
                size: 14
            }
            Item {
                objectName: "downloadMarker"
                readonly property string kind: TrackRowRules.indicatorKind(row.downloadStatus)
                visible: !row.isIgnored && TrackRowRules.downloadMarkerVisible(row.downloadStatus, row.showDownloadedIndicator)
                implicitWidth: 14
                implicitHeight: 14
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    padding: 0
                    visible: parent.kind === "progress"
                    running: visible && parent.visible
                }
                IconImage {
                    anchors.centerIn: parent
                    visible: parent.kind === "done" || parent.kind === "error"
                    name: row.icon(parent.kind === "error" ? "exclamationmark.circle" : "arrow.down.circle")
                    sourceSize: Qt.size(14, 14)
                    color: row.secondary
                }
            }
            Label {
                objectName: "trackDetail"
                visible: row.detail.length > 0
                text: row.detail
                textFormat: Text.PlainText
                font: Style.captionFont
                color: row.secondary
            }
            Label {
                objectName: "trackDuration"
                text: TrackRowRules.shortDuration(row.durationInSeconds)
                color: row.secondary
            }
        }
    }
}
