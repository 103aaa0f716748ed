pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VSlider
import Sorvel.Style
import Sorvel.Settings

// One equaliser band: its frequency, a vertical slider for its gain, and the gain. The gain dragged is
// the slider's own until the drag ends; then `changed` reports it, as it does each key or wheel step.
ColumnLayout {
    id: band
    required property int band
    required property real gain
    required property string frequencyLabel
    /// For the gain's label.
    required property EqualizerController controller
    signal changed(real gain)

    spacing: 12
    Layout.preferredHeight: 200
    Layout.fillWidth: true

    Label {
        Layout.alignment: Qt.AlignHCenter
        text: band.frequencyLabel
        font: Style.captionFont
        // Greyed with the slider while the equaliser is off.
        opacity: band.enabled ? 1 : Style.disabledOpacity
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
        // The gain fills from its 0 dB line to the knob: a flat band shows none.
        origin: 0
        accentColor: palette.highlight
        Accessible.name: band.controller.bandSpoken(band.band, slider.value)
        onEditingChanged: editing => {
            if (!editing)
                band.changed(slider.value)
        }
        onStepped: value => band.changed(value)
    }
    SecondaryLabel {
        objectName: "gainLabel"
        Layout.alignment: Qt.AlignHCenter
        // The gain with its unit.
        text: qsTr("%1 dB").arg(band.controller.gainLabel(slider.value))
        font: Style.captionFont
        opacity: band.enabled ? Style.secondaryOpacity : Style.secondaryOpacity * Style.disabledOpacity
    }
}
