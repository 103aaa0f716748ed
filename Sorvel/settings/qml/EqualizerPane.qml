pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Style
import Sorvel.Settings

// The Equalizer pane: loudness normalisation, the equaliser's switch over its six band sliders, and "Reset".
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

    // The switch on the section's own row, the bands it turns on under it (greyed while it is off).
    PaneSection {
        title: qsTr("Equalizer")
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
        RowLayout {
            objectName: "bands"
            Layout.fillWidth: true
            Layout.preferredHeight: 200
            Layout.topMargin: Style.gapSmall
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
        SecondaryButton {
            objectName: "resetEqualizer"
            Layout.topMargin: Style.gapSmall
            text: qsTr("Reset")
            ink: Style.negative
            enabled: pane.equalizer !== null
            onClicked: pane.equalizer.reset()
        }
    }

    Item { Layout.fillHeight: true }
}
