import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell

// The Equalizer pane: loudness normalisation, the six band sliders, the equaliser's switch and "Reset".
ColumnLayout {
    id: pane
    objectName: "equalizerSettings"
    required property QtObject panes   // SettingsPanes
    readonly property QtObject equalizer: panes.equalizer

    width: 450
    spacing: 20

    PaneSection {
        title: qsTr("Normalization")
        bottomPadding: 16
        CheckBox {
            objectName: "normalizationEnabled"
            leftPadding: 0
            text: qsTr("Enabled")
            checked: pane.equalizer ? pane.equalizer.normalizationEnabled : false
            onToggled: {
                if (pane.equalizer)
                    pane.equalizer.normalizationEnabled = checked
                checked = Qt.binding(() => pane.equalizer ? pane.equalizer.normalizationEnabled : false)
            }
        }
        Label {
            Layout.fillWidth: true
            text: qsTr("Normalize playback volume using metadata from Jellyfin.")
            font.pixelSize: Qt.application.font.pixelSize * 0.85
            opacity: 0.65
            wrapMode: Text.Wrap
        }
    }

    PaneSection {
        title: qsTr("Equalizer")
        RowLayout {
            objectName: "bands"
            Layout.fillWidth: true
            Layout.preferredHeight: 200
            enabled: pane.equalizer !== null && !pane.equalizer.bypassed
            spacing: 4
            // A new list after every stored change: the sliders are made anew with the unit's gains.
            Repeater {
                model: pane.equalizer ? pane.equalizer.bands : []
                EqualizerSlider {
                    required property var modelData
                    gain: modelData.gain
                    frequencyLabel: modelData.frequencyLabel
                    controller: pane.equalizer
                    onChanged: value => pane.equalizer.setBandGain(modelData.index, value)
                }
            }
        }
    }

    PaneSection {
        title: ""
        Layout.topMargin: 8
        CheckBox {
            objectName: "equalizerEnabled"
            leftPadding: 0
            text: qsTr("Enabled")
            checked: pane.equalizer ? pane.equalizer.equalizerEnabled : false
            onToggled: {
                if (pane.equalizer)
                    pane.equalizer.equalizerEnabled = checked
                checked = Qt.binding(() => pane.equalizer ? pane.equalizer.equalizerEnabled : false)
            }
        }
        Button {
            objectName: "resetEqualizer"
            text: qsTr("Reset")
            palette.buttonText: ColorScheme.negative
            enabled: pane.equalizer !== null
            onClicked: pane.equalizer.reset()
        }
    }

    Item { Layout.fillHeight: true }
}
