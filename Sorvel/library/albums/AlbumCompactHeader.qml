pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Library
import Sorvel.Tracks
import Sorvel.Style

// The track-list layout's compact header: the wide header's cover, title, artist and info line, stacked
// and centred (Play, Shuffle and "More…" follow on the list's buttons row). The artist opens the
// artist's page when the album has one.
ColumnLayout {
    id: compactHeader
    /// What it reads of the album page.
    required property AlbumPageContext context
    readonly property string artistId: compactHeader.context.album.albumArtistId
    spacing: Style.unit

    RoundedCover {
        objectName: "headerCover"
        Layout.alignment: Qt.AlignHCenter
        Layout.bottomMargin: Style.gap
        readonly property real side: Math.min(Style.headerCoverMax, compactHeader.width)
        Layout.preferredWidth: side
        Layout.preferredHeight: side
        imageName: "headerCoverImage"
        radius: Style.coverRadius
        source: compactHeader.context.album.artworkSource
        blurhash: compactHeader.context.album.blurhash
    }
    // Text, not Label: a Label reads as static text once a screen reader listens.
    Text {
        objectName: "headerTitle"
        Layout.fillWidth: true
        text: compactHeader.context.album.title
        textFormat: Text.PlainText
        color: Style.windowText
        font: Style.headlineFont
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    SecondaryLabel {
        objectName: "headerArtist"
        Layout.fillWidth: true
        text: compactHeader.context.album.artistName
        visible: text.length > 0
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font: Style.bodyFont
        Accessible.role: compactHeader.artistId !== "" ? Accessible.Link : Accessible.StaticText
        HoverHandler { enabled: compactHeader.artistId !== ""; cursorShape: Qt.PointingHandCursor }
        TapHandler {
            enabled: compactHeader.artistId !== ""
            onTapped: {
                const routes = compactHeader.context.routes
                // Content links close the sheets first.
                if (compactHeader.context.windowState)
                    compactHeader.context.windowState.closeNavigationSheets()
                if (routes)
                    routes.navigate(routes.destination(Destination.Artist, compactHeader.artistId))
            }
        }
    }
    SecondaryLabel {
        objectName: "headerDetail"
        Layout.fillWidth: true
        text: compactHeader.context.album.infoLine
        visible: text.length > 0
        horizontalAlignment: Text.AlignHCenter
        font: Style.captionFont
    }
}
