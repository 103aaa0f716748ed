pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import BlurhashImage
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
    height: Math.max(400, Math.min(560, (parent ? parent.height : 600) - 80))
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
            clip: true
            model: sheet.picker
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: StyleScrollBar {}
            delegate: ItemDelegate {
                id: row
                required property string playlistId
                required property string name
                required property string subtitle
                required property url artworkSource
                required property string blurhash
                required property bool selected
                objectName: "playlistRow:" + name
                width: ListView.view.width
                height: 52
                highlighted: row.selected
                onClicked: sheet.picker.selectedId = playlistId
                Accessible.name: name
                background: Rectangle {
                    radius: Style.buttonRadius
                    color: row.selected ? Style.faded(row.palette.highlight, 0.16)
                         : row.hovered ? Style.hoverFill : Style.none
                }
                contentItem: RowLayout {
                    spacing: Style.gap
                    RoundedCover {
                        Layout.preferredWidth: 40
                        Layout.preferredHeight: 40
                        source: row.artworkSource
                        blurhash: row.blurhash
                        radius: Style.rowCoverRadius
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
                            textFormat: Text.PlainText
                        }
                    }
                    Label {
                        objectName: "selectedMark"
                        visible: row.selected
                        text: "✓"
                        color: row.palette.highlight
                        font: Style.headlineFont
                        Accessible.name: qsTr("Selected")
                    }
                }
            }
        }
    }
}
