pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import BlurhashImage
import Sorvel.Shell
import Sorvel.Style

// The top of a track list: the cover (at most 225 px, rounded, with a soft shadow), the title and the
// artist line, which opens the artist's page when the artist has an id. `nextImage`, when set, is
// drawn in the cover's place, veiled, with a spinner: the cover that is on its way.
ColumnLayout {
    id: header
    property url coverSource
    property string blurhash
    property url nextImage
    property string title
    /// No artist line when false.
    property bool hasArtist: false
    property string artistId
    property string artistName
    /// The window's sheets close before the artist's page opens (none: nothing to close).
    property WindowState windowState: null
    property var routes: null

    spacing: 16

    function openArtist() {
        // Content links close the sheets first.
        if (header.windowState)
            header.windowState.closeNavigationSheets()
        if (header.routes)
            header.routes.navigate(header.routes.destination(Destination.Artist, header.artistId))
    }

    Item {
        id: coverBox
        objectName: "headerCover"
        Layout.alignment: Qt.AlignHCenter
        readonly property real side: Math.min(225, header.width)
        Layout.preferredWidth: side
        Layout.preferredHeight: side

        SoftShadow {
            anchors.fill: cover
            anchors.margins: -blur
            radius: cover.radius
            blur: 12
            color: Style.faded(header.palette.text, 0.2)
        }
        RoundedCover {
            id: cover
            anchors.fill: parent
            imageName: "headerCoverImage"
            radius: 16
            source: String(header.nextImage) !== "" ? header.nextImage : header.coverSource
            blurhash: String(header.nextImage) !== "" ? "" : header.blurhash
        }
        Rectangle {
            anchors.fill: parent
            radius: 16
            visible: String(header.nextImage) !== ""
            color: Style.faded(header.palette.window, 0.5)
            BusyIndicator { anchors.centerIn: parent; running: parent.visible }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 8
        Layout.rightMargin: 8
        spacing: 4
        // Text, not Label: a Label reads as static text once a screen reader listens.
        Text {
            objectName: "headerTitle"
            Accessible.role: Accessible.Heading
            Accessible.name: text
            color: header.palette.windowText
            Layout.fillWidth: true
            text: header.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: Style.headlineFont
        }
        Label {
            objectName: "headerArtist"
            Layout.fillWidth: true
            visible: header.hasArtist
            text: header.artistName
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: header.artistId !== "" ? header.palette.highlight : header.palette.text
            HoverHandler { enabled: header.artistId !== ""; cursorShape: Qt.PointingHandCursor }
            TapHandler {
                enabled: header.artistId !== ""
                onTapped: header.openArtist()
            }
        }
    }
}
