pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl

// The shape the primary and secondary buttons share: 32 high, radius 6, icon then label, compact (120 to
// 180 wide) unless laid out wider. Set `fill` and `ink`.
Button {
    id: control

    property color fill: palette.button
    property color ink: palette.buttonText
    property color edge: Style.none

    implicitWidth: Math.max(Style.compactButtonMinWidth,
                            Math.min(Style.compactButtonMaxWidth, implicitContentWidth + leftPadding + rightPadding))
    implicitHeight: Style.buttonHeight
    leftPadding: Style.gapLarge
    rightPadding: Style.gapLarge
    topPadding: 0
    bottomPadding: 0
    spacing: Style.gapSmall / 2 + 2
    icon.width: Style.iconSize
    icon.height: Style.iconSize
    icon.color: ink
    opacity: enabled ? 1 : Style.disabledOpacity
    focusPolicy: Qt.StrongFocus
    // Named at once: the control names itself only when accessibility was on as it was made.
    Accessible.name: text

    contentItem: IconLabel {
        spacing: control.spacing
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: control.ink
    }

    background: Rectangle {
        implicitHeight: Style.buttonHeight
        radius: Style.buttonRadius
        color: control.down ? Qt.darker(control.fill, 1.15)
                            : control.hovered ? Qt.lighter(control.fill, control.fill.hslLightness > 0.5 ? 1.04 : 1.2)
                                              : control.fill
        border.width: control.edge.a > 0 ? 1 : 0
        border.color: control.edge

        // The ring is made the first time it is to show.
        property Item focusRing: null
        readonly property bool ringShown: control.visualFocus
        onRingShownChanged: if (ringShown && !focusRing)
            focusRing = Style.makeFocusRing(control.background, () => control.visualFocus, () => Style.buttonRadius + Style.focusRingWidth)
    }
}
