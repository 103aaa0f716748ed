import QtQuick
import QtQuick.Controls
import Sorvel.Shell
import Sorvel.Tracks
import Sorvel.Library

// The one table from a destination to its page, handed to every section's navigation host. Each case
// has its own row; there is no fallback.
Loader {
    id: page
    property var activeView
    property IconTable icons
    /// Makes each page's model for its destination.
    required property PageModels models
    property RouteManager routes: null
    readonly property string heading: item && item.heading !== undefined ? item.heading : ""
    /// The toolbar's title for a page whose destination has none of its own (an album's name): what
    /// the page names, else its heading.
    readonly property string navigationTitle: !item ? "" : item.navigationTitle !== undefined ? item.navigationTitle
                                                     : (item.heading !== undefined ? item.heading : "")
    /// The page's own item for the section's toolbar (a "More…" menu), if it has one.
    readonly property Component toolbarItem: shown && shown.toolbarItem !== undefined ? shown.toolbarItem : null
    readonly property var shown: item

    // No page until the destination is known: a root page gets its view by a binding after it is made,
    // and a guessed Home would build all of Home's sections first.
    readonly property int kind: activeView ? activeView.kind : -1

    Accessible.role: Accessible.Pane
    Accessible.name: item && item.heading !== undefined ? item.heading : ""

    sourceComponent: {
        switch (page.kind) {
        case Destination.Home: return homePage
        case Destination.Library: return libraryPage
        case Destination.Artists: return artistsPage
        case Destination.Albums: return albumsPage
        case Destination.Songs: return songsPage
        case Destination.Playlists: return playlistsPage
        case Destination.Collections: return collectionsPage
        case Destination.Genres: return genresPage
        case Destination.Downloads: return downloadsPage
        case Destination.Artist: return artistPage
        case Destination.Playlist: return playlistPage
        case Destination.Genre: return genrePage
        case Destination.Album: return albumPage
        case Destination.FavoriteAlbums: return favoriteAlbumsPage
        case Destination.FavoriteTracks: return favoriteTracksPage
        case Destination.Collection: return collectionPage
        }
        return null
    }

    Component { id: homePage; HomePage { id: homePageItem; icons: page.icons; routes: page.routes; models: page.models; model: page.models.pageModel(page.activeView, homePageItem) } }
    Component { id: libraryPage; LibraryPage { id: libraryPageItem; icons: page.icons; routes: page.routes; models: page.models; model: page.models.pageModel(page.activeView, libraryPageItem) } }
    Component { id: artistsPage; ArtistsPage { id: artistsPageItem; icons: page.icons; routes: page.routes; model: page.models.pageModel(page.activeView, artistsPageItem) } }
    Component { id: albumsPage; AlbumsPage { id: albumsPageItem; activeView: page.activeView; icons: page.icons; routes: page.routes; models: page.models; model: page.models.pageModel(page.activeView, albumsPageItem) } }
    Component { id: songsPage; SongsScreen { id: songsPageItem; activeView: page.activeView; icons: page.icons; routes: page.routes; model: page.models.pageModel(page.activeView, songsPageItem); table: page.models.songsTable(false, songsPageItem); songMenu: page.models.songMenu(songsPageItem) } }
    Component { id: playlistsPage; PlaylistsScreen { id: playlistsPageItem; icons: page.icons; routes: page.routes; model: page.models.pageModel(page.activeView, playlistsPageItem) } }
    Component { id: collectionsPage; CollectionsScreen { id: collectionsPageItem; icons: page.icons; routes: page.routes; model: page.models.pageModel(page.activeView, collectionsPageItem) } }
    Component { id: genresPage; GenresPage { id: genresPageItem; icons: page.icons; routes: page.routes; model: page.models.pageModel(page.activeView, genresPageItem) } }
    Component { id: downloadsPage; DownloadsPage { id: downloadsPageItem; icons: page.icons; routes: page.routes; models: page.models; model: page.models.pageModel(page.activeView, downloadsPageItem) } }
    Component { id: artistPage; ArtistPage { id: artistPageItem; icons: page.icons; routes: page.routes; artistId: page.activeView ? page.activeView.id : ""; models: page.models; model: page.models.pageModel(page.activeView, artistPageItem) } }
    Component { id: playlistPage; PlaylistPage { id: playlistPageItem; activeView: page.activeView; icons: page.icons; routes: page.routes; model: page.models.pageModel(page.activeView, playlistPageItem); entries: page.models.playlistItems(page.activeView ? page.activeView.id : "", playlistPageItem); songMenu: page.models.songMenu(playlistPageItem) } }
    Component { id: genrePage; GenrePage { id: genrePageItem; icons: page.icons; routes: page.routes; genreName: page.activeView ? page.activeView.id : ""; models: page.models; model: page.models.pageModel(page.activeView, genrePageItem) } }
    Component { id: albumPage; AlbumPage { id: albumPageItem; activeView: page.activeView; icons: page.icons; routes: page.routes; models: page.models; model: page.models.pageModel(page.activeView, albumPageItem) } }
    Component { id: favoriteAlbumsPage; FavoriteAlbumsPage { id: favoriteAlbumsPageItem; activeView: page.activeView; icons: page.icons; routes: page.routes; models: page.models; model: page.models.pageModel(page.activeView, favoriteAlbumsPageItem) } }
    Component { id: favoriteTracksPage; SongsScreen { id: favoriteTracksPageItem; favorites: true; activeView: page.activeView; icons: page.icons; routes: page.routes; model: page.models.pageModel(page.activeView, favoriteTracksPageItem); table: page.models.songsTable(true, favoriteTracksPageItem); songMenu: page.models.songMenu(favoriteTracksPageItem) } }
    Component { id: collectionPage; CollectionPage { id: collectionPageItem; activeView: page.activeView; icons: page.icons; routes: page.routes; models: page.models; model: page.models.pageModel(page.activeView, collectionPageItem) } }
}
