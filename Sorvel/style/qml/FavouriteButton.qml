pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl

// The favourite control: a heart outline in secondary text while `favourite` is false, filled in the
// accent while true; a click or Space emits clicked() (the owner changes `favourite`). The same on
// covers, rows and the bar.
ToolButton {
    id: control

    property bool favourite: false

    display: AbstractButton.IconOnly
    implicitWidth: Style.toolButtonSize
    implicitHeight: Style.toolButtonSize
    padding: (Style.toolButtonSize - Style.iconSize) / 2
    focusPolicy: Qt.StrongFocus
    text: favourite ? qsTr("Unfavorite") : qsTr("Favorite")
    Accessible.name: qsTr("Favorite")
    Accessible.checkable: true
    Accessible.checked: favourite

    ToolTip.visible: hovered
    ToolTip.delay: 600
    ToolTip.text: text

    contentItem: Item {
        implicitWidth: Style.iconSize
        implicitHeight: Style.iconSize
        IconImage {
            objectName: "favouriteOutline"
            anchors.fill: parent
            sourceSize: Qt.size(Style.iconSize, Style.iconSize)
            name: "love"
            color: Style.faded(control.palette.windowText, Style.secondaryOpacity)
            visible: !control.favourite
        }
        IconImage {
            objectName: "favouriteFilled"
            anchors.fill: parent
            sourceSize: Qt.size(Style.iconSize, Style.iconSize)
            source: "qrc:/Sorvel/Style/icons/love-filled.svg"
            color: control.palette.highlight
            visible: control.favourite
        }
    }

    background: Rectangle {
        implicitWidth: Style.toolButtonSize
        implicitHeight: Style.toolButtonSize
        radius: Style.toolButtonSize / 2
        color: control.hovered ? Style.faded(control.palette.highlight, Style.hoverOpacity * 1.5) : Style.none

        // The ring is made the first time it is to show.
        property Item focusRing: null
        readonly property bool ringShown: control.visualFocus
        onRingShownChanged: if (ringShown && !focusRing)
            focusRing = Style.makeFocusRing(control.background, () => control.visualFocus, () => control.background.radius + Style.focusRingWidth)
    }
}
