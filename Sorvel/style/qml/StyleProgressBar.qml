pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// A progress bar: a thin rounded groove, filled in the accent as far as `value` has come; while
// `indeterminate` (no count to go by) a short accent run moves to and fro along it instead.
ProgressBar {
    id: control

    implicitWidth: Style.progressMinWidth
    implicitHeight: Style.progressHeight
    padding: 0
    Accessible.role: Accessible.ProgressBar

    background: Rectangle {
        objectName: "progressGroove"
        implicitWidth: Style.progressMinWidth
        implicitHeight: Style.progressHeight
        radius: height / 2
        color: Style.faded(control.palette.windowText, 0.15)
    }

    contentItem: Item {
        implicitWidth: Style.progressMinWidth
        implicitHeight: Style.progressHeight

        Rectangle {
            objectName: "progressFill"
            visible: !control.indeterminate
            width: parent.width * control.visualPosition
            height: parent.height
            radius: height / 2
            color: control.palette.highlight
        }
        Rectangle {
            id: run
            objectName: "progressRun"
            visible: control.indeterminate
            width: parent.width * 0.3
            height: parent.height
            radius: height / 2
            color: control.palette.highlight

            SequentialAnimation on x {
                objectName: "progressRunMotion"
                running: control.indeterminate && control.visible
                loops: Animation.Infinite
                NumberAnimation {
                    from: 0
                    to: Math.max(0, run.parent.width - run.width)
                    duration: Style.progressRunDuration
                    easing.type: Easing.InOutCubic
                }
                NumberAnimation {
                    from: Math.max(0, run.parent.width - run.width)
                    to: 0
                    duration: Style.progressRunDuration
                    easing.type: Easing.InOutCubic
                }
            }
        }
    }
}
