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
        id: fill
        objectName: "rowBackground"
        radius: Style.buttonRadius
        color: row.highlighted ? Style.tintFill
                               : row.down ? Style.pressFill : row.hovered ? Style.hoverFill : Style.none

        // The ring is made the first time it is to show.
        property Item focusRing: null
        readonly property bool ringShown: row.highlighted
        onRingShownChanged: makeRing()
        Component.onCompleted: makeRing()
        function makeRing() {
            if (!fill.ringShown || fill.focusRing)
                return
            fill.focusRing = Style.makeFocusRing(fill, () => row.highlighted, () => Style.buttonRadius)
            fill.focusRing.objectName = "rowRing"
            // Inside: the rows above and below, and the list's clip, would cover a ring outside.
            fill.focusRing.anchors.margins = 0
        }
    }
}
