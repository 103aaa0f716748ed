pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.Tracks

// The song menu of one track (song tables, the up-next rows): a Menu built from a SongMenuModel,
// handed in (PageModels.songMenu, or the up-next list's); every entry works on trackId.
EntriesMenu {
    id: menu
    required property SongMenuModel model
    property string trackId
    entries: model

    Binding { target: menu.model; property: "trackId"; value: menu.trackId; when: menu.model !== null }
    onAboutToShow: if (menu.model !== null) menu.model.refresh()
}
