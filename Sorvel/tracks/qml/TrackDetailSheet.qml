import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Tracks

// "Details": the stored technical facts of one track, read-only. Open while the app state names a
// track; closing it clears that.
Dialog {
    id: sheet
    required property QtObject appState
    readonly property string trackId: appState ? appState.trackInfoSheetTrackId : ""
    readonly property alias details: details

    title: qsTr("Details")
    modal: true
    anchors.centerIn: Overlay.overlay
    width: 480
    height: Math.max(300, Math.min(list.contentHeight + 140, (parent ? parent.height : 600) - 80))
    padding: 12
    standardButtons: Dialog.Close

    onTrackIdChanged: trackId !== "" ? open() : close()
    Component.onCompleted: if (trackId !== "") open()
    onClosed: if (sheet.appState && sheet.trackId !== "") sheet.appState.trackInfoSheetTrackId = ""

    TrackDetailsModel {
        id: details
        appState: sheet.appState
        trackId: sheet.trackId
    }

    contentItem: ListView {
        id: list
        objectName: "detailsList"
        clip: true
        model: details
        boundsBehavior: Flickable.StopAtBounds
        section.property: "group"
        section.delegate: Item {
            required property string section
            width: ListView.view.width
            height: header.text !== "" ? header.implicitHeight + 12 : 12
            Label {
                id: header
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 2
                text: parent.section.substring(parent.section.indexOf("|") + 1)
                font.weight: Font.DemiBold
                opacity: 0.65
            }
        }
        delegate: Rectangle {
            id: row
            required property string label
            required property string value
            required property bool disabled
            objectName: "detail:" + label
            width: ListView.view.width
            height: 30
            color: sheet.palette.base
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                spacing: 12
                opacity: row.disabled ? 0.45 : 1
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
                }
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: sheet.palette.mid; opacity: 0.3 }
        }
    }
}
