pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import NowPlayingBar
import Sorvel.Style

// Elapsed time, the position slider over the track's length, and the length. It reads the position
// every 33 ms while `polling` (its window shown and the track playing), follows nothing while the knob
// is held, and seeks once when it is let go, or at once for each arrow, Page Up/Down or wheel step.
RowLayout {
    id: root
    property real durationInSeconds: 0
    /// The position in seconds; `positionWanted` comes before each read, for the owner to set it.
    property real position: 0
    property bool polling: false
    readonly property alias progress: progressState

    signal seek(real seconds)
    signal positionWanted()

    /// One read of the position (also on an item change, a status change and a seek).
    function read() {
        root.positionWanted()
        progressState.follow(root.position)
    }

    spacing: 8

    ProgressState {
        id: progressState
        duration: root.durationInSeconds
        onSeekRequested: (seconds) => root.seek(seconds)
    }

    Timer {
        objectName: "progressTimer"
        interval: 33
        repeat: true
        running: root.polling
        triggeredOnStart: true
        onTriggered: root.read()
    }

    Component.onCompleted: read()

    TextMetrics {
        id: widest
        font: elapsed.font
        text: "00:00"
    }

    SecondaryLabel {
        id: elapsed
        objectName: "elapsedLabel"
        Layout.preferredWidth: Math.max(widest.width, implicitWidth)
        horizontalAlignment: Text.AlignRight
        text: progressState.elapsedText
        font: Style.captionFont
        // The enabled colour: with nothing playing the times still read ("0:00").
        color: Style.windowText
        elide: Text.ElideNone
    }
    StyleSlider {
        id: slider
        objectName: "positionSlider"
        Layout.fillWidth: true
        Layout.minimumWidth: 60
        from: 0
        to: progressState.duration
        value: progressState.value
        stepSize: 5
        pageStep: 30
        wheelEnabled: false
        accessibleName: qsTr("Position")
        valueText: qsTr("%1 of %2").arg(progressState.elapsedText).arg(progressState.totalText)
        onMoved: if (pressed) progressState.move(value)
        onPressedChanged: progressState.setPressed(pressed, value)
        onStepped: (seconds) => progressState.seekTo(seconds)
    }
    SecondaryLabel {
        objectName: "totalLabel"
        Layout.preferredWidth: Math.max(widest.width, implicitWidth)
        text: progressState.totalText
        font: Style.captionFont
        color: Style.windowText
        elide: Text.ElideNone
    }
}
