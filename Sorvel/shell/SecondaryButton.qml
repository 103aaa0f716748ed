pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Sorvel.Style

// The secondary full-width button (the Play and Shuffle pairs, the quick shuffles): accent text on a
// faint accent tile, 48 high, fading to 40 % while pressed. A disabled button takes the palette's
// disabled colours.
Button {
    id: control

    Layout.fillWidth: true
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 48
    padding: 8
    spacing: 6
    font.weight: Font.Medium
    opacity: down ? 0.4 : 1.0
    icon.color: palette.highlight
    icon.width: 16
    icon.height: 16

    contentItem: IconLabel {
        spacing: control.spacing
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: control.palette.highlight
    }

    background: Rectangle {
        implicitHeight: 48
        radius: 8
        color: Style.faded(control.palette.highlight, 0.1)
    }
}
