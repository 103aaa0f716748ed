pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// The handle between the panes of a SplitView (its `handle`): a hairline, wider to the pointer than it
// looks. The file's root is the component itself: a SplitView keeps the state of the last handle its
// component made, which Qt 6.4 sizes for every object of the file the component sits in (a main view's
// whole tree, half a megabyte, when declared there).
Component {
    Item {
        id: handle
        implicitWidth: 1
        Accessible.role: Accessible.Separator
        Accessible.name: qsTr("Resize")
        Rectangle {
            anchors.fill: parent
            color: Style.mid
            opacity: SplitHandle.hovered || SplitHandle.pressed ? 0.9 : 0.5
        }
        containmentMask: Item {
            x: -3
            width: 7
            height: handle.parent ? handle.parent.height : 0
        }
    }
}
