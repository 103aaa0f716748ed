pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.Style

// The heading over a kind of search suggestion ("Artists", "Albums"). A file of its own: Qt 6.4 makes a
// list's section headings in a context of their own, which a component of a bound file refuses.
Label {
    required property string section
    width: ListView.view.width
    // On the rows' covers' left edge.
    leftPadding: Style.gapSmall
    topPadding: 6
    bottomPadding: 2
    text: section
    font.weight: Font.DemiBold
    opacity: Style.secondaryOpacity
}
