import QtQuick
import QtQuick.Controls
import Sorvel.Tracks

// The menu of a track list's row, from TrackMenuModel; refreshed from the store as it opens.
EntriesMenu {
    id: menu
    property alias appState: trackMenu.appState
    property alias routes: trackMenu.routes
    property alias trackId: trackMenu.trackId
    property alias currentTrackId: trackMenu.currentTrackId
    property alias playlistStyle: trackMenu.playlistStyle
    property alias isIgnored: trackMenu.isIgnored
    readonly property alias model: trackMenu
    entries: TrackMenuModel { id: trackMenu }
    onAboutToShow: trackMenu.refresh()
}
