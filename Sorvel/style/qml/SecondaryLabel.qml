import QtQuick
import QtQuick.Controls

// A line of secondary text: the text colour at the secondary opacity, eliding at the end.
Label {
    opacity: Style.secondaryOpacity
    elide: Text.ElideRight
}
