import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl

// The favourite control: a heart outline in secondary text while `checked` is false, filled in the
// accent while true; a click toggles it (`toggled()` tells). The same on covers, rows and the bar.
ToolButton {
    id: control

    checkable: true
    display: AbstractButton.IconOnly
    implicitWidth: Style.toolButtonSize
    implicitHeight: Style.toolButtonSize
    padding: (Style.toolButtonSize - Style.iconSize) / 2
    focusPolicy: Qt.StrongFocus
    text: checked ? qsTr("Remove from favourites") : qsTr("Add to favourites")
    Accessible.name: qsTr("Favourite")
    Accessible.checkable: true
    Accessible.checked: checked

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
            visible: !control.checked
        }
        IconImage {
            objectName: "favouriteFilled"
            anchors.fill: parent
            sourceSize: Qt.size(Style.iconSize, Style.iconSize)
            source: "qrc:/Sorvel/Style/icons/love-filled.svg"
            color: control.palette.highlight
            visible: control.checked
        }
    }

    background: Rectangle {
        implicitWidth: Style.toolButtonSize
        implicitHeight: Style.toolButtonSize
        radius: Style.toolButtonSize / 2
        color: control.hovered ? Style.faded(control.palette.highlight, Style.hoverOpacity * 1.5) : Style.none

        FocusRing { shown: control.visualFocus; radius: parent.radius + Style.focusRingWidth }
    }
}
