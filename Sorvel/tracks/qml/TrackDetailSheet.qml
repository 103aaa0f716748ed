pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Tracks
import Sorvel.Style

// "Details": the stored technical facts of one track, read-only, under the track's title and artist.
// Open while the window state names a track; closing it clears that.
StyleDialog {
    id: sheet
    required property WindowState windowState
    /// The facts shown (PageModels.trackDetails); it follows trackId.
    required property TrackDetailsModel details
    readonly property string trackId: windowState.trackInfoSheetTrackId

    title: qsTr("Details")
    height: Math.max(300, Math.min(list.contentHeight + heading.implicitHeight + 180, (parent ? parent.height : 600) - 80))
    // One button that closes; it is the default one, so Return closes as Escape does.
    acceptText: qsTr("Close")
    rejectText: ""
    acceptButton.objectName: "closeButton"

    onTrackIdChanged: trackId !== "" ? open() : close()
    Component.onCompleted: if (trackId !== "") open()
    onClosed: if (sheet.trackId !== "") sheet.windowState.trackInfoSheetTrackId = ""

    Binding { target: sheet.details; property: "trackId"; value: sheet.trackId }

    contentItem: ColumnLayout {
        spacing: Style.gap

        ColumnLayout {
            id: heading
            objectName: "detailsHeading"
            Layout.fillWidth: true
            spacing: 2
            visible: sheet.details.title !== ""
            Label {
                objectName: "detailsTitle"
                Layout.fillWidth: true
                text: sheet.details.title
                textFormat: Text.PlainText
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            SecondaryLabel {
                objectName: "detailsArtists"
                Layout.fillWidth: true
                text: sheet.details.artists
                textFormat: Text.PlainText
            }
        }

        ListView {
            id: list
            objectName: "detailsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: sheet.details
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            section.property: "group"
            // A file of its own (see there), held by this item: a component only the list holds would be
            // collected as garbage.
            section.delegate: Qt.createComponent("DetailGroupHeading.qml", Component.PreferSynchronous, sheet)
            delegate: Item {
                id: row
                required property string label
                required property string value
                required property bool disabled
                objectName: "detail:" + label
                width: ListView.view.width
                height: Style.songRowHeight
                RowLayout {
                    anchors.fill: parent
                    spacing: Style.gap
                    Label {
                        text: row.label
                        maximumLineCount: 1
                    }
                    Label {
                        objectName: "detailValue"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignRight
                        text: row.value
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        // A value the track lacks ("-") recedes; the rest reads as body text.
                        opacity: row.disabled ? Style.secondaryOpacity : 1
                    }
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Style.faded(sheet.palette.mid, 0.5)
                }
            }
        }
    }
}
