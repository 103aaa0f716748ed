pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Tracks
import Sorvel.Style

// "Details": the stored technical facts of one track, read-only, under the track's title and artist,
// one row each at one pitch; a group with a header ("Download info") shows it over its rows. The id
// is set as code. Nothing here acts on the track. Open while the window state names a track; closing
// it clears that.
StyleDialog {
    id: sheet
    required property WindowState windowState
    /// The facts shown (PageModels.trackDetails); it follows trackId.
    required property TrackDetailsModel details
    readonly property string trackId: windowState.trackInfoSheetTrackId

    title: qsTr("Details")
    // Room for a server's 32-character id beside its label.
    preferredWidth: Style.dialogMaxWidth
    // The last row's rule is followed by the buttons' own gap, not by a margin too.
    bottomPadding: 0
    // As tall as its rows (at least 300), scrolling only in a window too low for them.
    height: Math.max(300, Math.min(implicitHeight, (parent ? parent.height : 600) - 80))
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

        Flickable {
            id: list
            objectName: "detailsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: rows.implicitHeight
            contentHeight: rows.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: StyleScrollBar {}

            Column {
                id: rows
                width: list.width
                Repeater {
                    model: sheet.details
                    delegate: Column {
                        id: row
                        required property string label
                        required property string value
                        required property bool disabled
                        required property bool identifier
                        required property string heading
                        objectName: "detail:" + label
                        width: rows.width

                        SecondaryLabel {
                            objectName: "detailHeading"
                            width: parent.width
                            visible: row.heading !== ""
                            topPadding: Style.gapSmall
                            bottomPadding: Style.unit
                            text: row.heading
                            font.weight: Font.DemiBold
                        }
                        Item {
                            width: parent.width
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
                                    // An id reads character by character: code, at the caption size.
                                    font: row.identifier ? Style.codeCaptionFont : Style.bodyFont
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
        }
    }
}
