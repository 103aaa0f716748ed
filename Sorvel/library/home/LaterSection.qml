pragma ComponentBehavior: Bound
import QtQuick

// A section of Home made after the first frame, so the page shows sooner: `section` is made by an
// asynchronous Instantiator (Qt 6.4's Loader refuses a bound file's component) and sized to this
// holder's width; the holder takes its height.
Item {
    id: holder
    /// What to make.
    required property Component section
    /// The section, once made.
    property Item item: null
    implicitHeight: item ? item.implicitHeight : 0

    Instantiator {
        asynchronous: true
        delegate: holder.section
        onObjectAdded: (index, object) => {
            const made = object as Item
            made.parent = holder
            made.width = Qt.binding(() => holder.width)
            holder.item = made
        }
        onObjectRemoved: (index, object) => {
            if (holder.item === object)
                holder.item = null
        }
    }
}
