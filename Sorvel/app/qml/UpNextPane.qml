pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.NowPlaying
import Sorvel.Shell
import Sorvel.Style

// The up-next pane beside the section, shown while the queue is toggled on: a header as high as the
// section's toolbar (its divider runs on with the toolbar's), the track playing now and where it plays
// from, then the coming tracks.
Pane {
    id: pane
    required property UpNextModel upNext
    required property IconTable icons
    /// The header's close button: the pane is to go (the queue toggle's state follows).
    signal closeRequested()

    padding: 0
    background: Rectangle { color: palette.window }
    /// Secondary text on the pane's own colour.
    readonly property color secondaryInk: Style.secondaryOn(palette.windowText, palette.window)
    Accessible.role: Accessible.Pane
    Accessible.name: qsTr("Up Next")

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: header.height
        spacing: 0

        ColumnLayout {
            objectName: "upNextNowPlaying"
            Layout.fillWidth: true
            Layout.topMargin: Style.gapSmall
            visible: pane.upNext.hasCurrent
            spacing: 0
            SecondaryLabel {
                Layout.fillWidth: true
                Layout.leftMargin: Style.gapLarge
                Layout.rightMargin: Style.gapLarge
                text: qsTr("Now playing")
                font: Style.captionFont
                color: pane.secondaryInk
                opacity: 1
            }
            UpNextRowContent {
                objectName: "upNextCurrent"
                Layout.fillWidth: true
                Layout.preferredHeight: Style.trackRowHeight
                Layout.leftMargin: Style.gapLarge
                Layout.rightMargin: Style.gapLarge
                title: pane.upNext.currentTitle
                artists: pane.upNext.currentArtists
                durationText: pane.upNext.currentDurationText
                artworkSource: pane.upNext.currentArtworkSource
                blurhash: pane.upNext.currentBlurhash
                titleColor: pane.palette.highlight
                inkColor: pane.palette.windowText
                surface: pane.palette.window
                playing: true
            }
            SecondaryLabel {
                objectName: "upNextPlayingFrom"
                Layout.fillWidth: true
                Layout.leftMargin: Style.gapLarge
                Layout.rightMargin: Style.gapLarge
                Layout.topMargin: Style.gapSmall
                visible: text.length > 0
                text: pane.upNext.playingFrom
                font: Style.captionFont
                elide: Text.ElideRight
                color: pane.secondaryInk
                opacity: 1
            }
        }

        Label {
            objectName: "upNextEmpty"
            Layout.fillWidth: true
            Layout.leftMargin: Style.gapLarge
            Layout.rightMargin: Style.gapLarge
            Layout.topMargin: Style.gapSmall
            visible: pane.upNext.count === 0
            wrapMode: Text.Wrap
            text: qsTr("Nothing is queued.")
            color: pane.secondaryInk
        }
        UpNextView {
            objectName: "upNextList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: Style.unit
            visible: pane.upNext.count > 0
            upNext: pane.upNext
        }
        Item {
            Layout.fillHeight: true
            visible: pane.upNext.count === 0
        }
    }

    // After the list in the tree, so that the keyboard arriving at the pane (F6) lands on the rows and
    // Tab goes on to Clear and close.
    Item {
        id: header
        objectName: "upNextHeader"
        width: parent.width
        height: Style.toolbarHeight

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: Style.gapLarge
            anchors.rightMargin: Style.gapSmall
            spacing: Style.unit
            // Text, not Label: a Label reads as static text once a screen reader listens.
            Text {
                objectName: "upNextHeading"
                Layout.fillWidth: true
                text: qsTr("Up Next")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Style.windowText
                font: Style.headlineFont
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            // A disabled button takes no hover: its holder says why there is nothing to clear.
            Item {
                objectName: "upNextClearHolder"
                implicitWidth: clearButton.implicitWidth
                implicitHeight: clearButton.implicitHeight
                HoverHandler { id: clearHover }
                ToolTip.visible: clearHover.hovered && !clearButton.enabled
                ToolTip.delay: 600
                ToolTip.text: qsTr("Nothing you queued is left to clear.")

                ToolbarButton {
                    id: clearButton
                    objectName: "upNextClear"
                    anchors.fill: parent
                    display: AbstractButton.TextOnly
                    text: qsTr("Clear")
                    // Only what was queued explicitly goes; the list being played stays.
                    enabled: pane.upNext.canClear
                    ToolTip.text: qsTr("Remove the tracks queued to play next")
                    onClicked: pane.upNext.clear()
                }
            }
            ToolbarButton {
                objectName: "upNextClose"
                icon.source: Style.closeIcon
                text: qsTr("Close")
                shortcut: "Ctrl+I"
                onClicked: pane.closeRequested()
            }
        }
        // The toolbar's divider, on the same line.
        Rectangle {
            objectName: "upNextDivider"
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: pane.palette.mid
            opacity: 0.5
        }
    }
}
