pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.Tracks

// The menu of a track list's row, from a TrackMenuModel (PageModels.trackMenu); refreshed from the store
// as it opens.
EntriesMenu {
    id: menu
    required property TrackMenuModel model
    property string trackId
    property string currentTrackId
    property bool playlistStyle: false
    property bool isIgnored: false
    entries: menu.model
    onAboutToShow: menu.model.refresh()

    Binding { target: menu.model; property: "trackId"; value: menu.trackId }
    Binding { target: menu.model; property: "currentTrackId"; value: menu.currentTrackId }
    Binding { target: menu.model; property: "playlistStyle"; value: menu.playlistStyle }
    Binding { target: menu.model; property: "isIgnored"; value: menu.isIgnored }
}
