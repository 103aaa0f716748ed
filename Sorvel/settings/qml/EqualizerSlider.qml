import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VSlider

// One equaliser band: its frequency, a vertical slider for its gain, and the gain. The gain dragged is
// the slider's own until the drag ends; then `changed` reports it.
ColumnLayout {
    id: band
    required property real gain
    required property string frequencyLabel
    required property QtObject controller   // EqualizerController, for the gain's label
    signal changed(real gain)

    spacing: 12
    Layout.preferredHeight: 200
    Layout.fillWidth: true

    Label {
        Layout.alignment: Qt.AlignHCenter
        text: band.frequencyLabel
        font.pixelSize: Qt.application.font.pixelSize * 0.85
    }
    VSlider {
        id: slider
        objectName: "bandSlider"
        Layout.alignment: Qt.AlignHCenter
        Layout.fillHeight: true
        from: -12
        to: 12
        stepSize: 0.1
        value: band.gain
        accentColor: palette.highlight
        Accessible.name: band.frequencyLabel
        onEditingChanged: editing => {
            if (!editing)
                band.changed(slider.value)
        }
    }
    Label {
        objectName: "gainLabel"
        Layout.alignment: Qt.AlignHCenter
        text: band.controller.gainLabel(slider.value)
        font.pixelSize: Qt.application.font.pixelSize * 0.8
        opacity: 0.65
    }
}
