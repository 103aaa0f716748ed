pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Style
import Sorvel.Settings

// The Equalizer pane: loudness normalisation, the six band sliders, the equaliser's switch and "Reset".
ColumnLayout {
    id: pane
    objectName: "equalizerSettings"
    required property SettingsPanes panes
    readonly property EqualizerController equalizer: pane.panes.equalizer

    width: 450
    spacing: 20

    PaneSection {
        title: qsTr("Normalization")
        bottomPadding: 16
        StyleSwitch {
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
        SecondaryLabel {
            Layout.fillWidth: true
            text: qsTr("Normalize playback volume using metadata from Jellyfin.")
            font: Style.captionFont
            wrapMode: Text.Wrap
            elide: Text.ElideNone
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
            // Six sliders kept while the bands change (a key step keeps its focus); each reads its band
            // from the list the controller gives after every stored change.
            Repeater {
                model: pane.equalizer ? pane.equalizer.bands.length : 0
                EqualizerSlider {
                    required property int index
                    // The session's equaliser goes before the window that shows it (at sign-out).
                    readonly property var modelData: pane.equalizer ? pane.equalizer.bands[index] : null
                    band: index
                    gain: modelData ? modelData.gain : 0
                    frequencyLabel: modelData ? modelData.frequencyLabel : ""
                    controller: pane.equalizer
                    onChanged: value => pane.equalizer.setBandGain(modelData.index, value)
                }
            }
        }
    }

    PaneSection {
        title: ""
        Layout.topMargin: 8
        StyleSwitch {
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
        // The section has no title: this line says what its switch turns on, as the normalisation's does.
        SecondaryLabel {
            objectName: "equalizerEnabledText"
            Layout.fillWidth: true
            Layout.topMargin: -Style.gapSmall
            text: qsTr("Shape playback with the six bands above.")
            font: Style.captionFont
            wrapMode: Text.Wrap
            elide: Text.ElideNone
        }
        SecondaryButton {
            objectName: "resetEqualizer"
            text: qsTr("Reset")
            ink: Style.negative
            enabled: pane.equalizer !== null
            onClicked: pane.equalizer.reset()
        }
    }

    Item { Layout.fillHeight: true }
}
