pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl

// A flat toolbar button: a 28 × 28 icon with a hover fill and a tooltip naming it (`text`) and its
// `shortcut` (a key sequence, shown as the platform writes it). Checked, it is tinted and its icon is in
// the accent.
ToolButton {
    id: control

    property var shortcut
    readonly property string shortcutLabel: shortcut !== undefined ? Style.shortcutText(shortcut) : ""

    display: AbstractButton.IconOnly
    implicitWidth: Math.max(Style.toolButtonSize, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Style.toolButtonSize
    padding: (Style.toolButtonSize - Style.iconSize) / 2
    icon.width: Style.iconSize
    icon.height: Style.iconSize
    icon.color: checked ? palette.highlight : palette.buttonText
    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : Style.disabledOpacity

    ToolTip.visible: hovered && text.length > 0
    ToolTip.delay: 600
    ToolTip.text: shortcutLabel.length > 0 ? qsTr("%1 (%2)").arg(text).arg(shortcutLabel) : text
    Accessible.name: text

    contentItem: IconLabel {
        spacing: control.spacing
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: control.icon.color
    }

    background: Rectangle {
        implicitWidth: Style.toolButtonSize
        implicitHeight: Style.toolButtonSize
        radius: Style.buttonRadius
        color: control.down ? Style.faded(control.palette.highlight, Style.hoverOpacity * 2.5)
                            : control.hovered ? Style.faded(control.palette.highlight, Style.hoverOpacity * 1.5)
                                              : control.checked ? Style.tintFill : Style.none

        // The ring is made the first time it is to show.
        property Item focusRing: null
        readonly property bool ringShown: control.visualFocus
        onRingShownChanged: if (ringShown && !focusRing)
            focusRing = Style.makeFocusRing(control.background, () => control.visualFocus, () => Style.buttonRadius + Style.focusRingWidth)
    }
}
