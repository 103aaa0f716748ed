pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// A line of secondary text: the text colour at the secondary opacity, eliding at the end. Plain text:
// it shows names from the server, which may hold tags.
Label {
    textFormat: Text.PlainText
    opacity: Style.secondaryOpacity
    elide: Text.ElideRight
}
