pragma ComponentBehavior: Bound
import QtQuick

// Type-ahead for lists and tables: letters typed in quick succession make one prefix, and
// `find(prefix, from)` (the view's search) names the row to select. A pause starts a new prefix;
// pressing one letter again moves to the next row that starts with it.
//
//   TypeAhead { id: typeAhead; find: function(prefix, from) { return model.rowWithTitlePrefix(prefix, from) } }
//   Keys.onPressed: (event) => { const row = typeAhead.handle(event, currentRow); if (row >= 0) select(row) }
Timer {
    id: typeAhead
    /// The letters typed so far.
    property string typed: ""
    /// function(prefix, from) → the first row at or after `from` that starts with `prefix`, or -1.
    property var find: null

    interval: 1000
    onTriggered: typed = ""

    function clear() {
        typed = ""
        stop()
    }
    /// Takes a printable key press (no Ctrl, Alt or Meta; not a leading space) and gives the row
    /// it selects, -1 when none does; -2 when the key is not one for type-ahead (not accepted).
    function handle(event, current) {
        const text = event.text
        if (!typeAhead.find || text.length !== 1 || text < " " || text === "\u007f"
                || (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
                || (text === " " && typeAhead.typed === ""))
            return -2
        event.accepted = true
        const prefix = typeAhead.typed + text
        typeAhead.typed = prefix
        typeAhead.restart()
        // One letter starts at the next row, so that pressing it again walks the rows it begins.
        const sameLetter = prefix.split("").every(c => c.toLowerCase() === text.toLowerCase())
        let row = prefix.length === 1 ? -1 : typeAhead.find(prefix, Math.max(0, current))
        if (row < 0 && sameLetter)
            row = typeAhead.find(text, current + 1)
        return row
    }
}
