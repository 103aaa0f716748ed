pragma ComponentBehavior: Bound
import QtQuick

// The handle of every slider: a round 14 px knob in the button colour inside a quiet edge, 18 px while
// `active` (under the pointer, held or under the keyboard), a little darker while `held`, ringed while
// `ringed`. Its owner places it by its centre.
Rectangle {
    id: handle

    property bool active: false
    property bool held: false
    property bool ringed: false
    readonly property real size: active ? Style.sliderHandleHover : Style.sliderHandle

    implicitWidth: Style.sliderHandle
    implicitHeight: Style.sliderHandle
    width: size
    height: size
    radius: width / 2
    color: held ? Qt.darker(palette.button, 1.1) : palette.button
    border.width: 1
    border.color: Style.faded(palette.windowText, 0.3)
    Behavior on width { NumberAnimation { duration: Style.duration / 2; easing.type: Style.easing } }
    Behavior on height { NumberAnimation { duration: Style.duration / 2; easing.type: Style.easing } }

    // The ring is made the first time it is to show.
    property Item focusRing: null
    readonly property bool ringShown: handle.ringed
    onRingShownChanged: if (ringShown && !focusRing)
        focusRing = Style.makeFocusRing(handle, () => handle.ringed, () => handle.width / 2 + Style.focusRingWidth)
}
