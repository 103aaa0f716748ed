pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// A menu whose entries are StyleMenuItems (also those made for its Actions and submenus), as wide as its
// widest entry.
Menu {
    id: menu

    delegate: StyleMenuItem {}
    padding: Style.unit

    // Raised above what it opens over: an edge that shows in dark too, and a soft shadow.
    background: Rectangle {
        objectName: "menuBackground"
        implicitWidth: Style.menuMinWidth
        radius: Style.unit
        color: Style.menuFill
        border.width: 1
        border.color: Style.menuEdge

        SurfaceShadow { objectName: "menuShadow"; radius: Style.unit }
    }

    implicitWidth: {
        let widest = Style.menuMinWidth
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            if (entry)
                widest = Math.max(widest, entry.implicitWidth)
        }
        return widest + leftPadding + rightPadding
    }
}
