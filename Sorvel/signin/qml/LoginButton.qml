import QtQuick
import QtQuick.Controls
import Sorvel.Style

// The main button of the sign-in pages: a full-width capsule in plain black or white, dimmed while
// disabled, looking the same pressed or released. `busy` shows a spinner in place of the text.
Button {
    id: control

    enum Style { System, Dark, Light }
    property int style: LoginButton.Style.System
    property bool busy: false
    /// A quieter second button: the capsule's outline in the text colour, no fill.
    property bool outlined: false

    readonly property bool darkScheme: palette.window.hslLightness < 0.5
    readonly property bool blackFill: style === LoginButton.Style.Dark
                                      || (style === LoginButton.Style.System && !darkScheme)

    opacity: enabled ? 1.0 : 0.6
    font.weight: Font.Medium
    padding: 12
    focusPolicy: Qt.StrongFocus
    Accessible.name: text

    contentItem: Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight
        Label {
            id: label
            anchors.centerIn: parent
            text: control.text
            font: control.font
            color: control.outlined ? control.palette.windowText : (control.blackFill ? "white" : "black")
            visible: !control.busy
        }
        BusyIndicator {
            anchors.centerIn: parent
            height: label.implicitHeight + 8
            width: height
            running: control.busy
            visible: control.busy
        }
    }
    background: Rectangle {
        implicitHeight: 40
        radius: height / 2
        color: control.outlined ? "transparent" : (control.blackFill ? "black" : "white")
        border.width: control.visualFocus ? 2 : (control.outlined ? 1 : 0)
        border.color: control.visualFocus ? control.palette.highlight
                                          : Style.faded(control.palette.windowText, 0.35)
    }
}
