import QtQuick
import Sorvel.Library

// The album page's components that a Loader or a view makes: its two layouts, the wide list's header,
// footer and disc headings, and the track list's header and footer. Each is a bound file of its own,
// handed what it reads of the page. This file alone is not bound: Qt 6.4 makes a bound file's component only as a
// view's delegate, never by a Loader or as a view's header.
QtObject {
    id: parts
    /// What the parts read of the page.
    required property AlbumPageContext context
    readonly property Component wideLayout: Component { AlbumWideLayout { context: parts.context } }
    readonly property Component trackListLayout: Component { AlbumTrackListLayout { context: parts.context } }
    readonly property Component wideHeader: Component { AlbumWideHeader { context: parts.context } }
    readonly property Component discHeading: Component { AlbumDiscHeading { context: parts.context } }
    readonly property Component compactHeader: Component { AlbumCompactHeader { context: parts.context } }
    readonly property Component moreBy: Component { AlbumMoreBy { context: parts.context } }
}
