pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Sorvel.Shell
import Sorvel.Style

// One sidebar row: a section entry (icon, label, badge) or a group header with its "+" button.
ItemDelegate {
    id: row
    required property int index
    required property bool isHeader
    required property string label
    required property string iconName
    required property string customizationId
    required property int badge
    required property bool hasMenu
    required property bool canHide
    required property bool canDownload
    required property string dropType
    required property string headerAction
    required property string accessibleName
    required property SidebarModel sidebarModel
    required property IconTable icons
    /// In the rail: the icon alone, centred, its label in the tooltip.
    property bool rail: false
    /// The menu key, Shift+F10 or a right click asks for the row's menu at (x, y) in the row.
    signal menuRequested(real x, real y)

    objectName: "sidebarRow:" + (customizationId !== "" ? customizationId : label)
    height: isHeader ? Style.sidebarHeaderHeight : Style.sidebarRowHeight
    // Rows without an icon line their text up with the others' labels.
    leftPadding: rail ? 0 : isHeader || iconName !== "" ? 12 : 36
    rightPadding: rail ? 0 : 8
    topPadding: 0
    bottomPadding: 0
    focusPolicy: Qt.NoFocus
    hoverEnabled: !isHeader
    // A group's header is a caption, never the selected row.
    highlighted: ListView.isCurrentItem && !isHeader
    text: label
    Accessible.role: isHeader ? Accessible.Heading : Accessible.ListItem
    Accessible.name: accessibleName
    Accessible.selected: highlighted
    // The rail names its rows on hover and for the keyboard's row.
    ToolTip.visible: rail && !isHeader && (hovered || (ListView.isCurrentItem && ListView.view.activeFocus))
    ToolTip.delay: hovered ? 600 : 0
    // With its pending downloads, which the rail has no room to show.
    ToolTip.text: accessibleName

    onClicked: {
        if (isHeader)
            return
        sidebarModel.activate(index)
        // The arrow keys go on from the clicked row.
        ListView.view.forceActiveFocus(Qt.MouseFocusReason)
    }

    background: Rectangle {
        x: 6
        width: row.width - 12
        height: row.height
        radius: 5
        color: row.highlighted ? row.palette.highlight
             : drop.containsDrag ? Style.faded(row.palette.highlight, 0.25)
             : row.hovered ? Style.hoverFill
             : Style.none
        border.width: drop.containsDrag ? 1 : 0
        border.color: row.palette.highlight
        // While the row's menu is open, a ring marks the row it acts on; made the first time it is to show.
        property Item focusRing: null
        readonly property bool ringShown: row.menuOpen
        onRingShownChanged: if (ringShown && !focusRing) {
            focusRing = Style.makeFocusRing(row.background, () => row.menuOpen, () => (row.background as Rectangle).radius)
            focusRing.objectName = "menuRing"
            focusRing.anchors.margins = 0
        }
    }
    readonly property bool menuOpen: {
        const menu = row.ListView.view ? row.ListView.view.rowMenu : null
        return menu !== null && menu.visible && menu.row === row
    }

    contentItem: RowLayout {
        spacing: 8

        IconImage {
            objectName: "rowIcon"
            visible: !row.isHeader && row.iconName !== ""
            // Alone in the rail: centred in the row.
            Layout.fillWidth: row.rail
            Layout.alignment: Qt.AlignHCenter | Qt.AlignVCenter
            name: row.iconName
            sourceSize.width: Style.iconSize
            sourceSize.height: Style.iconSize
            Layout.preferredWidth: Style.iconSize
            Layout.maximumWidth: Style.iconSize
            Layout.preferredHeight: Style.iconSize
            color: row.highlighted ? row.palette.highlightedText : row.palette.text
        }

        Label {
            objectName: "rowLabel"
            visible: !row.rail
            Layout.fillWidth: true
            text: row.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: row.highlighted ? row.palette.highlightedText : row.palette.text
            opacity: row.isHeader && !row.highlighted ? Style.secondaryOpacity : 1
            font.weight: row.isHeader ? Font.DemiBold : Font.Normal
            font.pointSize: row.isHeader ? Style.captionSize : Style.bodySize
        }

        // The pending-downloads badge.
        Rectangle {
            visible: row.badge > 0 && !row.rail
            Layout.preferredHeight: 18
            Layout.preferredWidth: Math.max(18, badgeText.implicitWidth + 10)
            radius: 9
            color: row.highlighted ? row.palette.highlightedText : row.palette.highlight
            Label {
                id: badgeText
                anchors.centerIn: parent
                text: row.badge
                font.pointSize: Style.captionSize
                font.weight: Font.DemiBold
                color: row.highlighted ? row.palette.highlight : row.palette.highlightedText
            }
        }

        // The group's "+" button, made only on the headers that have one.
        ComponentHost {
            active: row.isHeader && row.headerAction !== ""
            visible: active
            Layout.preferredWidth: 22
            Layout.preferredHeight: 22
            component: ToolButton {
                objectName: "headerAction"
                padding: 3
                icon.name: row.icons.name("plus")
                // On the selected header's highlight, in its text colour.
                icon.color: row.highlighted ? palette.highlightedText : palette.buttonText
                icon.width: 14
                icon.height: 14
                text: row.headerAction
                display: AbstractButton.IconOnly
                focusPolicy: Qt.NoFocus
                Accessible.name: row.headerAction
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: row.headerAction
                onClicked: row.sidebarModel.triggerHeaderAction(row.index)
            }
        }
    }

    /// The row's menu from the keyboard (the Menu key, Shift+F10), under the row. The sidebar makes one
    /// menu at its first use and shares it between the rows.
    function openMenu() {
        if (hasMenu || canHide)
            row.menuRequested(leftPadding, height)
    }

    // A right click opens the menu without going to the row's page: the area takes the press, so the
    // row's own click never sees it. The menu opens past the row's right edge, at the pointer's height,
    // so that the ring round the row it acts on stays whole.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        enabled: row.hasMenu || row.canHide
        onClicked: (mouse) => row.menuRequested(row.width, mouse.y)
    }

    // Albums onto a collection, tracks onto a playlist; the model checks what arrives. A drag from
    // another program brings its data as formats; one inside the app names its type in its keys and
    // carries the data in its source's Drag.mimeData.
    DropArea {
        id: drop
        anchors.fill: parent
        enabled: row.dropType !== ""

        function offered(event) { return event.formats.length > 0 ? event.formats : event.keys }
        function payload(event) {
            if (event.formats.indexOf(row.dropType) >= 0)
                return event.getDataAsString(row.dropType)
            const data = event.source && event.source.Drag ? event.source.Drag.mimeData : null
            return data && typeof data[row.dropType] === "string" ? data[row.dropType] : ""
        }

        onEntered: (drag) => { drag.accepted = row.sidebarModel.canDrop(row.index, offered(drag)) }
        onDropped: (dropEvent) => {
            if (row.sidebarModel.dropText(row.index, row.dropType, payload(dropEvent)))
                dropEvent.accept(Qt.CopyAction)
        }
    }
}
