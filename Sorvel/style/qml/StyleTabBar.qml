pragma ComponentBehavior: Bound
import QtQuick

// A bar of tabs that pick one page (the settings window's panes): StyleTabButtons side by side, as
// wide as they need, centred by the owner. The bar is read out as a list of tabs named `name`.
Row {
    id: bar
    property string name

    spacing: Style.unit
    Accessible.role: Accessible.PageTabList
    Accessible.name: name
}
