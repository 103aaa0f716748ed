pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// A thin scroll bar over the edge of its scroller, as Breeze draws one: hidden while nothing moves,
// shown while the view scrolls and while the pointer is over the bar, and wider, on a faint groove,
// under the pointer. Attach it as `ScrollBar.vertical: StyleScrollBar {}` (or `.horizontal`).
ScrollBar {
    id: control

    /// The bar shows: it scrolls or the pointer is over it, and the content is longer than the view.
    readonly property bool shown: control.policy === ScrollBar.AlwaysOn
                                  || (control.policy === ScrollBar.AsNeeded && control.size < 1.0
                                      && (control.active || control.hovered))
    readonly property bool wide: control.hovered || control.pressed
    readonly property bool across: control.orientation === Qt.Horizontal

    policy: ScrollBar.AsNeeded
    // Hidden until it is needed, the bar is found by pointing at the edge: it answers the pointer
    // whatever the platform says of hover effects.
    hoverEnabled: true
    padding: Style.scrollBarPadding
    minimumSize: control.across ? Style.scrollBarMinLength / Math.max(1, control.width)
                                : Style.scrollBarMinLength / Math.max(1, control.height)
    implicitWidth: control.across ? implicitContentWidth + leftPadding + rightPadding
                                  : Style.scrollBarThick + leftPadding + rightPadding
    implicitHeight: control.across ? Style.scrollBarThick + topPadding + bottomPadding
                                   : implicitContentHeight + topPadding + bottomPadding

    contentItem: Item {
        id: handleBox
        implicitWidth: Style.scrollBarThick
        implicitHeight: Style.scrollBarThick
        opacity: 0
        // The handle keeps to the bar's outer edge and grows inwards.
        Rectangle {
            objectName: "scrollHandle"
            readonly property real thickness: control.wide ? Style.scrollBarThick : Style.scrollBarThin
            x: control.across ? 0 : parent.width - width
            y: control.across ? parent.height - height : 0
            width: control.across ? parent.width : thickness
            height: control.across ? thickness : parent.height
            radius: thickness / 2
            color: Style.faded(Style.text, control.pressed ? 0.6 : (control.wide ? 0.45 : 0.35))
            Behavior on width { enabled: !control.across; NumberAnimation { duration: Style.duration; easing.type: Style.easing } }
            Behavior on height { enabled: control.across; NumberAnimation { duration: Style.duration; easing.type: Style.easing } }
        }

        states: State {
            name: "shown"
            when: control.shown
            PropertyChanges { target: handleBox; opacity: 1 }
        }
        // Shown at once; gone a moment after the scrolling stops, as the desktop's bars fade.
        transitions: Transition {
            from: "shown"
            SequentialAnimation {
                PauseAnimation { duration: Style.scrollBarLinger }
                NumberAnimation { target: handleBox; property: "opacity"; to: 0; duration: Style.duration; easing.type: Style.easing }
            }
        }
    }

    background: Rectangle {
        radius: Style.scrollBarThick / 2
        color: Style.faded(Style.text, 0.06)
        opacity: control.wide && control.shown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: Style.duration; easing.type: Style.easing } }
    }
}
