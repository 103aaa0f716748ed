import QtQuick
import QtQuick.Controls
import Sorvel.Tracks

// The song menu of one track (song tables, the up-next rows): a Menu built from a SongMenuModel,
// its own one working through `appState` unless a `model` is handed in; every entry works on trackId.
EntriesMenu {
    id: menu
    property SongMenuModel model: ownModel
    property QtObject appState: null
    property string trackId
    entries: model

    SongMenuModel { id: ownModel; appState: menu.appState }
    Binding { target: menu.model; property: "trackId"; value: menu.trackId; when: menu.model !== null }
}
