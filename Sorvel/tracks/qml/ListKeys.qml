pragma ComponentBehavior: Bound
import QtQuick
import Sorvel.Tracks

// The keys of a list whose rows open something: Up/Down, Page Up/Down and Home/End move the current
// row, Return opens it, the menu key or Shift+F10 opens its menu (where the rows have one), letters
// move to the first row whose `titleRole` starts with them. The list takes the focus as a whole
// (activeFocusOnTab); its rows take none.
//
//   ListView {
//       id: list
//       activeFocusOnTab: true
//       Keys.onPressed: (event) => listKeys.press(event)
//       ListKeys { id: listKeys; view: list; titleRole: "name"; onActivate: (row) => open(row) }
//   }
TypeAhead {
    id: keys
    /// The list.
    property ListView view: null
    /// The model role the letters match.
    property string titleRole: "title"
    /// Whether the rows have a menu (`menuRequested` is then emitted for the menu key).
    property bool hasMenu: false

    signal activate(int row)
    signal menuRequested(int row)

    find: function(prefix, from) {
        return TrackRowRules.rowWithPrefix(keys.view ? keys.view.model : null, keys.titleRole, prefix, from)
    }

    function moveTo(row) {
        if (!keys.view || keys.view.count === 0)
            return
        keys.view.currentIndex = Math.max(0, Math.min(keys.view.count - 1, row))
        keys.view.positionViewAtIndex(keys.view.currentIndex, ListView.Contain)
    }
    function press(event) {
        const view = keys.view
        if (!view)
            return
        const current = view.currentIndex
        const rowHeight = view.currentItem ? Math.max(1, view.currentItem.height) : 44
        const page = Math.max(1, Math.floor(view.height / rowHeight) - 1)
        const move = function(row) {
            keys.clear()
            keys.moveTo(row)
            event.accepted = true
        }
        if (event.key === Qt.Key_Down)
            move(current + 1)
        else if (event.key === Qt.Key_Up)
            move(current < 0 ? 0 : current - 1)
        else if (event.key === Qt.Key_PageDown)
            move(current + page)
        else if (event.key === Qt.Key_PageUp)
            move(current - page)
        else if (event.key === Qt.Key_Home)
            move(0)
        else if (event.key === Qt.Key_End)
            move(view.count - 1)
        else if ((event.key === Qt.Key_Return && !(event.modifiers & Qt.KeypadModifier)) || event.key === Qt.Key_Enter) {
            if (current >= 0)
                keys.activate(current)
            event.accepted = true
        } else if (keys.hasMenu && (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)))) {
            if (current >= 0)
                keys.menuRequested(current)
            event.accepted = true
        } else {
            const row = keys.handle(event, current)
            if (row >= 0)
                keys.moveTo(row)
        }
    }
}
