pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.Shell
import Sorvel.Library
import Sorvel.Style

// A disc's heading in the album page's wide layout: "Disc 2" over the disc's tracks, and no room at
// all on an album of one disc.
Item {
    id: heading
    required property string section
    readonly property AlbumWideLayout view: ListView.view as AlbumWideLayout
    readonly property bool severalDiscs: heading.view !== null && heading.view.context.album.discCount > 1
    width: heading.view ? heading.view.width : 0
    height: heading.severalDiscs ? 36 : 0
    SecondaryLabel {
        x: Style.margin + Style.gapSmall
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Style.unit
        visible: heading.severalDiscs
        text: qsTr("Disc %1").arg(heading.section)
        font.weight: Font.DemiBold
    }
}
