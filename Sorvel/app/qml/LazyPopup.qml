pragma ComponentBehavior: Bound
import QtQuick

// A sheet or alert made the first time it is wanted, then kept: a window that never shows it costs none.
// `wanted` is the value that opens the popup; the popup itself follows that value once it is made.
QtObject {
    id: lazy
    required property Component component
    required property Item parentItem
    property bool wanted: false
    property QtObject popup: null

    function make() {
        if (!lazy.popup)
            lazy.popup = lazy.component.createObject(lazy.parentItem)
    }
    onWantedChanged: if (wanted) make()
    Component.onCompleted: if (wanted) make()
}
