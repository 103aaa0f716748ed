pragma ComponentBehavior: Bound
import QtQuick
import Sorvel.Shell
import Sorvel.Library
import Sorvel.Style

// What the album page's layouts and their parts read of the page, as one typed object: its model,
// makers, routes and menu, and the parts' components. (Typed as the page itself, the parts would make
// a cycle of types, which the engine refuses.)
QtObject {
    id: context
    required property AlbumPageModel album
    required property IconTable icons
    required property PageModels models
    property RouteManager routes: null
    /// The window's state: the header's artist link closes its sheets.
    property WindowState windowState: null
    property var activeView
    /// The album's "More…" menu.
    required property AlbumMenu menu
    /// A wide row asks for its track menu; from the keyboard `row` is given.
    signal trackMenuRequested(string trackId, bool ignored, Item row)

    /// The readable column of the wide layout: its left edge and width in a view `w` wide.
    function columnWidth(w) { return Math.max(0, Math.min(w - 2 * Style.margin, Style.contentMaxWidth)) }

    // Header fade: smoothstep of the share of the header still visible.
    function fade(r) { return r <= 0 ? 0 : (r > 1 ? 1 : r * r * (3 - 2 * r)) }
}
