pragma ComponentBehavior: Bound
import QtQuick
import Sorvel.Style

// The heading over a group of a track's details; the section reads "order|heading". A file of its own:
// Qt 6.4 makes a list's section headings in a context of their own, which a component of a bound file
// refuses.
Item {
    id: heading
    required property string section
    width: ListView.view.width
    height: label.text !== "" ? label.implicitHeight + Style.gap : Style.gapSmall
    SecondaryLabel {
        id: label
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 2
        text: heading.section.substring(heading.section.indexOf("|") + 1)
        font.weight: Font.DemiBold
    }
}
