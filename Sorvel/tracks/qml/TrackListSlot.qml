pragma ComponentBehavior: Bound
import QtQuick

// A track list's header or footer: it shows an item the list made, which the list hands it once it is
// made, and takes that item's height.
Item {
    id: slot
    property Item content: null
    implicitWidth: slot.content ? slot.content.width : 0
    implicitHeight: slot.content ? slot.content.implicitHeight : 0
    onContentChanged: if (slot.content) slot.content.parent = slot
}
