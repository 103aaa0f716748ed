pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Tracks
import Sorvel.Style

// "Add to a playlist": every playlist by name, a search field that filters them, "Cancel" and "Add".
// Open while the window state names a track; only its buttons close it.
StyleDialog {
    id: sheet
    required property WindowState windowState
    /// The playlists offered (PageModels.playlistPicker); it follows trackId.
    required property PlaylistPickerModel picker
    readonly property string trackId: windowState.addToPlaylistSheetTrackId

    title: qsTr("Add to a playlist")
    // As tall as its rows, from the least the sheet has up to what the window leaves.
    readonly property int maximumHeight: Math.max(Style.sheetMinHeight, (parent ? parent.height : 600) - 4 * Style.dialogMargin)
    height: Math.min(maximumHeight, Math.max(Style.sheetMinHeight, implicitHeight))
    acceptText: qsTr("Add")
    acceptEnabled: sheet.picker.canAdd
    acceptButton.objectName: "addButton"
    rejectButton.objectName: "cancelButton"
    // The search field's Return picks nothing: only "Add" adds.
    returnAccepts: false
    onAccepted: sheet.picker.add()
    onRejected: sheet.picker.cancel()

    onTrackIdChanged: trackId !== "" ? open() : close()
    Component.onCompleted: if (trackId !== "") open()

    Binding { target: sheet.picker; property: "trackId"; value: sheet.trackId }

    contentItem: ColumnLayout {
        spacing: Style.gapSmall
        StyleTextField {
            objectName: "playlistSearch"
            Layout.fillWidth: true
            iconName: "edit-find"
            clearable: true
            placeholderText: qsTr("Search")
            Accessible.name: qsTr("Search")
            text: sheet.picker.searchText
            onTextEdited: sheet.picker.searchText = text
        }
        ListView {
            id: list
            objectName: "playlistList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: contentHeight
            clip: true
            model: sheet.picker
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: StyleScrollBar {}
            // The lists' row: the picture (its own, else the mosaic of its covers), name and count, and
            // the chosen one's checkmark in the accent.
            delegate: ListRow {
                id: row
                required property string playlistId
                required property string name
                required property string subtitle
                required property url artworkSource
                required property string blurhash
                required property var covers
                required property bool selected
                objectName: "playlistRow:" + name
                width: ListView.view.width
                // Room for the 40 point picture and a little air.
                implicitHeight: 52
                leftPadding: Style.gapSmall
                rightPadding: Style.gapSmall
                onClicked: sheet.picker.selectedId = playlistId
                Accessible.name: name
                Accessible.selected: row.selected
                contentItem: RowLayout {
                    spacing: Style.gap
                    CoverMosaic {
                        objectName: "rowArtwork"
                        Layout.preferredWidth: 40
                        Layout.preferredHeight: 40
                        radius: 4
                        surface: row.palette.window
                        source: row.artworkSource
                        blurhash: row.blurhash
                        covers: row.covers
                        glyph: "view-media-playlist"
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label {
                            Layout.fillWidth: true
                            text: row.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                        }
                        SecondaryLabel {
                            Layout.fillWidth: true
                            text: row.subtitle
                            font: Style.captionFont
                        }
                    }
                    CheckMark {
                        objectName: "selectedMark"
                        Layout.preferredWidth: Style.iconSize
                        Layout.preferredHeight: Style.iconSize
                        visible: row.selected
                        ink: Style.accent
                        Accessible.role: Accessible.Graphic
                        Accessible.name: qsTr("Selected")
                    }
                }
            }
        }
    }
}
