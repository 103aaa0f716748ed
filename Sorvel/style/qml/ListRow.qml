pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// A row of a list that opens or plays what it names and selects nothing: the hover fill, and while the
// keyboard is on it (`highlighted`) the accent's tint with the focus ring just inside its edge. Its texts
// keep their own colours, which read on both fills in light and dark. Every list shares its geometry:
// rows `Style.trackRowHeight` high with `Style.gapLarge` at either side; a row with a picture shows it
// `Style.rowCoverSize` square with `Style.rowCoverRadius` corners.
ItemDelegate {
    id: row

    implicitHeight: Style.trackRowHeight
    leftPadding: Style.gapLarge
    rightPadding: Style.gapLarge
    topPadding: 0
    bottomPadding: 0
    spacing: Style.gap
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.ListItem
    Accessible.selected: highlighted

    background: Rectangle {
        objectName: "rowBackground"
        radius: Style.buttonRadius
        color: row.highlighted ? Style.tintFill
                               : row.down ? Style.pressFill : row.hovered ? Style.hoverFill : Style.none

        FocusRing {
            objectName: "rowRing"
            shown: row.highlighted
            // Inside: the rows above and below, and the list's clip, would cover a ring outside.
            anchors.margins: 0
            radius: Style.buttonRadius
        }
    }
}
