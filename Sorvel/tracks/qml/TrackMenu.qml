import QtQuick
import QtQuick.Controls
import Sorvel.Tracks

// The menu of a track list's row, from a TrackMenuModel (PageModels.trackMenu); refreshed from the store
// as it opens. Without a model handed in it works through its own one over `appState`.
EntriesMenu {
    id: menu
    property TrackMenuModel model: ownModel
    /// Only for the lists that still hand it; it goes once they hand a model.
    property QtObject appState: null
    property var routes: null
    property string trackId
    property string currentTrackId
    property bool playlistStyle: false
    property bool isIgnored: false
    entries: menu.model
    onAboutToShow: menu.model.refresh()

    TrackMenuModel {
        id: ownModel
        appState: menu.appState
        routes: menu.model === ownModel ? menu.routes : null
    }
    Binding { target: menu.model; property: "trackId"; value: menu.trackId }
    Binding { target: menu.model; property: "currentTrackId"; value: menu.currentTrackId }
    Binding { target: menu.model; property: "playlistStyle"; value: menu.playlistStyle }
    Binding { target: menu.model; property: "isIgnored"; value: menu.isIgnored }
}
