pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl

// One tab of a StyleTabBar: its icon over its label, flat, with a hover fill; the open tab on the
// accent's tint, its icon in the accent and its label in the text colour (the accent on its own tint
// would only just read). The owner sets `current` from what is open and opens its page on `clicked()`:
// `checked` (what a screen reader hears) follows `current`, and a click never flips it by itself. Tab
// reaches every tab; Left and Right open the neighbour and take the keyboard there.
TabButton {
    id: control

    /// This tab's page is open.
    property bool current: false
    readonly property color ink: checked ? Style.accent : Style.windowText
    readonly property color labelInk: Style.windowText
    /// Marks the tabs among a bar's children.
    readonly property bool styleTab: true

    checkable: true
    autoExclusive: false
    checked: current
    // The press toggled it: back to what is open (the owner's clicked() handler may change that next).
    onToggled: checked = Qt.binding(function() { return control.current })
    display: AbstractButton.TextUnderIcon
    implicitWidth: Math.max(Style.tabMinWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: Style.gap
    rightPadding: Style.gap
    topPadding: Style.unit + 2
    bottomPadding: Style.unit + 2
    spacing: Style.unit
    icon.width: Style.iconSize + Style.unit
    icon.height: Style.iconSize + Style.unit
    icon.color: ink
    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : Style.disabledOpacity
    // Named at once: the control names itself only when accessibility was on as it was made.
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: checked

    function neighbour(direction) {
        const tabs = []
        const siblings = control.parent ? control.parent.children : []
        for (let i = 0; i < siblings.length; ++i)
            if (siblings[i].styleTab === true && siblings[i].visible && siblings[i].enabled)
                tabs.push(siblings[i])
        const at = tabs.indexOf(control) + direction
        return at >= 0 && at < tabs.length ? tabs[at] : null
    }
    function openNeighbour(direction) {
        const next = neighbour(direction)
        if (!next)
            return
        next.forceActiveFocus(Qt.TabFocusReason)
        next.clicked()
    }
    Keys.onLeftPressed: openNeighbour(control.mirrored ? 1 : -1)
    Keys.onRightPressed: openNeighbour(control.mirrored ? -1 : 1)

    contentItem: IconLabel {
        spacing: control.spacing
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: control.labelInk
    }

    background: Rectangle {
        objectName: "tabBackground"
        radius: Style.buttonRadius
        color: control.checked ? Style.tintFill
                               : control.down ? Style.pressFill : control.hovered ? Style.hoverFill : Style.none

        // The ring is made the first time it is to show.
        property Item focusRing: null
        readonly property bool ringShown: control.visualFocus
        onRingShownChanged: if (ringShown && !focusRing)
            focusRing = Style.makeFocusRing(control.background, () => control.visualFocus, () => Style.buttonRadius + Style.focusRingWidth)
    }
}
