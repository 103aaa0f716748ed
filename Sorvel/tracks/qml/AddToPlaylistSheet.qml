import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import BlurhashImage
import Sorvel.Tracks

// "Add to a playlist": every playlist by name, a search field that filters them, "Cancel" and "Add".
// Open while the app state names a track; only its buttons close it.
Dialog {
    id: sheet
    required property QtObject appState
    readonly property string trackId: appState ? appState.addToPlaylistSheetTrackId : ""
    readonly property alias picker: picker

    title: qsTr("Add to a playlist")
    modal: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: Overlay.overlay
    width: 480
    height: Math.max(400, Math.min(560, (parent ? parent.height : 600) - 80))
    padding: 12

    onTrackIdChanged: trackId !== "" ? open() : close()
    Component.onCompleted: if (trackId !== "") open()

    PlaylistPickerModel {
        id: picker
        appState: sheet.appState
        trackId: sheet.trackId
    }

    contentItem: ColumnLayout {
        spacing: 8
        TextField {
            objectName: "playlistSearch"
            Layout.fillWidth: true
            placeholderText: qsTr("Search")
            text: picker.searchText
            onTextEdited: picker.searchText = text
            selectByMouse: true
        }
        ListView {
            id: list
            objectName: "playlistList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: picker
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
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
                onClicked: picker.selectedId = playlistId
                Accessible.name: name
                contentItem: RowLayout {
                    spacing: 10
                    RoundedCover {
                        Layout.preferredWidth: 40
                        Layout.preferredHeight: 40
                        source: row.artworkSource
                        blurhash: row.blurhash
                        radius: 4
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
                        Label {
                            Layout.fillWidth: true
                            text: row.subtitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            opacity: 0.65
                        }
                    }
                    Label {
                        objectName: "selectedMark"
                        visible: row.selected
                        text: "✓"
                        color: row.palette.highlight
                        font.pixelSize: Math.round(row.font.pixelSize * 1.3)
                        Accessible.name: qsTr("Selected")
                    }
                }
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "cancelButton"
            text: qsTr("Cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            onClicked: picker.cancel()
        }
        Button {
            objectName: "addButton"
            text: qsTr("Add")
            enabled: picker.canAdd
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            onClicked: picker.add()
        }
    }
}
