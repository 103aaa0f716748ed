pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.Style

// The main button of the sign-in pages: the primary button (the accent) at the steps' button width, or with
// `outlined` the secondary one. `busy` shows a spinner in place of the text.
ButtonBase {
    id: control

    property bool busy: false
    /// A quieter second button: the secondary button's look.
    property bool outlined: false

    fill: outlined ? palette.button : palette.highlight
    ink: outlined ? palette.buttonText : palette.highlightedText
    edge: outlined ? Style.faded(palette.windowText, 0.18) : Style.none
    font.weight: Font.Medium
    Accessible.name: text

    contentItem: Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight
        Label {
            id: label
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width)
            text: control.text
            font: control.font
            color: control.ink
            elide: Text.ElideRight
            visible: !control.busy
        }
        BusyIndicator {
            anchors.centerIn: parent
            height: parent.height
            width: height
            running: control.busy
            visible: control.busy
        }
    }
}
