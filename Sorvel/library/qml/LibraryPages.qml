pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Qt.labs.qmlmodels
import Sorvel.Shell
import Sorvel.Tracks
import Sorvel.Library

// The one table from a destination to its page, handed to every section's navigation host. Each case
// has its own row; there is no fallback. The page is the delegate of a one-row Instantiator: Qt 6.4
// makes a bound file's components only as delegates (a Loader refuses them). The page is the table's
// child, as a Loader's item was.
FocusScope {
    id: page
    property var activeView
    property IconTable icons
    /// Makes each page's model for its destination.
    required property PageModels models
    property RouteManager routes: null
    /// The window's state, for the pages that close its sheets.
    property WindowState windowState: null
    readonly property string heading: shown && shown.heading !== undefined ? shown.heading : ""
    /// The toolbar's title for a page whose destination has none of its own (an album's name): what
    /// the page names, else its heading.
    readonly property string navigationTitle: !shown ? "" : shown.navigationTitle !== undefined ? shown.navigationTitle
                                                      : (shown.heading !== undefined ? shown.heading : "")
    /// The page's own item for the section's toolbar (a "More…" menu), if it has one.
    readonly property Component toolbarItem: shown && shown.toolbarItem !== undefined ? shown.toolbarItem : null
    readonly property var shown: item
    /// The page on show (none until the destination is known).
    readonly property Item item: table.shownItem

    // No page until the destination is known: a root page gets its view by a binding after it is made,
    // and a guessed Home would build all of Home's sections first.
    readonly property int kind: activeView ? activeView.kind : -1

    Accessible.role: Accessible.Pane
    Accessible.name: page.heading

    Instantiator {
        id: table
        property Item shownItem: null
        model: page.kind >= 0 ? [page.kind] : []
        onObjectAdded: (index, object) => {
            const shown = object as Item
            shown.parent = page
            shown.anchors.fill = page
            table.shownItem = shown
        }
        onObjectRemoved: (index, object) => {
            if (table.shownItem === object)
                table.shownItem = null
        }
        delegate: DelegateChooser {
            role: "modelData"
            DelegateChoice { roleValue: Destination.Home; HomePage { id: homePageItem; icons: page.icons; routes: page.routes; models: page.models; model: page.models.pageModel(page.activeView, homePageItem) } }
            DelegateChoice { roleValue: Destination.Library; LibraryPage { id: libraryPageItem; icons: page.icons; routes: page.routes; models: page.models; model: page.models.pageModel(page.activeView, libraryPageItem) } }
            DelegateChoice { roleValue: Destination.Artists; ArtistsPage { id: artistsPageItem; icons: page.icons; routes: page.routes; model: page.models.pageModel(page.activeView, artistsPageItem) } }
            DelegateChoice { roleValue: Destination.Albums; AlbumsPage { id: albumsPageItem; activeView: page.activeView; icons: page.icons; routes: page.routes; models: page.models; model: page.models.pageModel(page.activeView, albumsPageItem) } }
            DelegateChoice { roleValue: Destination.Songs; SongsScreen { id: songsPageItem; activeView: page.activeView; icons: page.icons; routes: page.routes; model: page.models.pageModel(page.activeView, songsPageItem); table: page.models.songsTable(false, songsPageItem); songMenu: page.models.songMenu(songsPageItem) } }
            DelegateChoice { roleValue: Destination.Playlists; PlaylistsScreen { id: playlistsPageItem; icons: page.icons; routes: page.routes; model: page.models.pageModel(page.activeView, playlistsPageItem) } }
            DelegateChoice { roleValue: Destination.Collections; CollectionsScreen { id: collectionsPageItem; icons: page.icons; routes: page.routes; model: page.models.pageModel(page.activeView, collectionsPageItem) } }
            DelegateChoice { roleValue: Destination.Genres; GenresPage { id: genresPageItem; icons: page.icons; routes: page.routes; model: page.models.pageModel(page.activeView, genresPageItem) } }
            DelegateChoice { roleValue: Destination.Downloads; DownloadsPage { id: downloadsPageItem; icons: page.icons; routes: page.routes; models: page.models; model: page.models.pageModel(page.activeView, downloadsPageItem) } }
            DelegateChoice { roleValue: Destination.Artist; ArtistPage { id: artistPageItem; icons: page.icons; routes: page.routes; artistId: page.activeView ? page.activeView.id : ""; models: page.models; model: page.models.pageModel(page.activeView, artistPageItem) } }
            DelegateChoice { roleValue: Destination.Playlist; PlaylistPage { id: playlistPageItem; activeView: page.activeView; icons: page.icons; routes: page.routes; model: page.models.pageModel(page.activeView, playlistPageItem); entries: page.models.playlistItems(page.activeView ? page.activeView.id : "", playlistPageItem); songMenu: page.models.songMenu(playlistPageItem) } }
            DelegateChoice { roleValue: Destination.Genre; GenrePage { id: genrePageItem; icons: page.icons; routes: page.routes; genreName: page.activeView ? page.activeView.id : ""; models: page.models; model: page.models.pageModel(page.activeView, genrePageItem) } }
            DelegateChoice { roleValue: Destination.Album; AlbumPage { id: albumPageItem; activeView: page.activeView; icons: page.icons; routes: page.routes; windowState: page.windowState; models: page.models; model: page.models.pageModel(page.activeView, albumPageItem) } }
            DelegateChoice { roleValue: Destination.FavoriteAlbums; FavoriteAlbumsPage { id: favoriteAlbumsPageItem; activeView: page.activeView; icons: page.icons; routes: page.routes; models: page.models; model: page.models.pageModel(page.activeView, favoriteAlbumsPageItem) } }
            DelegateChoice { roleValue: Destination.FavoriteTracks; SongsScreen { id: favoriteTracksPageItem; favorites: true; activeView: page.activeView; icons: page.icons; routes: page.routes; model: page.models.pageModel(page.activeView, favoriteTracksPageItem); table: page.models.songsTable(true, favoriteTracksPageItem); songMenu: page.models.songMenu(favoriteTracksPageItem) } }
            DelegateChoice { roleValue: Destination.Collection; CollectionPage { id: collectionPageItem; activeView: page.activeView; icons: page.icons; routes: page.routes; models: page.models; model: page.models.pageModel(page.activeView, collectionPageItem) } }
        }
    }
}
