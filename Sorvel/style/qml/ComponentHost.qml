pragma ComponentBehavior: Bound
import QtQuick

// A Loader for a component of a file under `pragma ComponentBehavior: Bound`. Qt 6.4's Loader (and a
// list's header and footer) makes its object in a context of its own, which a bound component refuses
// ("Cannot instantiate bound component outside its creation context"); this makes it with createObject()
// in the component's own context. Sized as a Loader sizes: the host takes the object's implicit size,
// and the object takes the host's size (its anchors or its layout's). A window or another object that is
// not an item is made as the host's child and left as it is. An item dropped leaves the scene at once;
// it goes as destroy() takes it, at the next turn of the event loop (a Loader's at once): until then its
// bindings still follow what they read.
//
// API
//   component   what to make; a change makes the new one in place of the old
//   active      default true; false destroys the object
//   properties  values the object's properties start with, before its own bindings first run
//   item        the object made, null while none
FocusScope {
    id: host

    property Component component: null
    property bool active: true
    property var properties: ({})
    readonly property alias item: made.object

    implicitWidth: made.visual ? made.visual.implicitWidth : 0
    implicitHeight: made.visual ? made.visual.implicitHeight : 0

    QtObject {
        id: made
        property QtObject object: null
        property Item visual: null
        // Made once the host's properties are all set, not for each of them.
        property bool ready: false

        function rebuild() {
            if (!made.ready)
                return
            made.release()
            if (!host.active || !host.component)
                return
            // Through an incubator, not createObject(): in Qt 6.4 a component keeps the state of its last
            // createObject() (its creator, with room for every object and binding the file could make, a few
            // hundred kB for a page) until it makes another or goes; an incubator lets it go once done.
            const incubator = host.component.incubateObject(host, host.properties, Qt.Synchronous)
            if (!incubator)
                return
            // Inside an asynchronous incubation it would wait for its turn: made now, as a Loader's.
            if (incubator.status === Component.Loading)
                incubator.forceCompletion()
            const object = incubator.status === Component.Ready ? incubator.object : null
            if (!object)
                return
            if (object instanceof Item) {
                object.width = Qt.binding(() => host.width)
                object.height = Qt.binding(() => host.height)
                made.visual = object
            }
            made.object = object
        }
        function release() {
            const old = made.object
            made.visual = null
            made.object = null
            if (!old)
                return
            // Out of the scene at once, as a Loader's goes: destroy() takes it only at the next turn.
            if (old instanceof Item && old.parent === host)
                old.parent = null
            old.destroy()
        }
    }

    onComponentChanged: made.rebuild()
    onActiveChanged: made.rebuild()
    Component.onCompleted: {
        made.ready = true
        made.rebuild()
    }
    Component.onDestruction: made.release()
}
