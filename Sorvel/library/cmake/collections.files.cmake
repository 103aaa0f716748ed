# The collections and playlists screens, their pages and the two creation sheets.
list(APPEND SORVEL_LIBRARY_SOURCES
  collections/CountedRecordModel.h
  collections/ScreenSources.h collections/ScreenSources.cpp
  collections/CollectionsQueries.h
  collections/CollectionsScreenModel.h collections/CollectionsScreenModel.cpp
  collections/AlbumSetPageModel.h collections/AlbumSetPageModel.cpp
  collections/CreateFormController.h collections/CreateFormController.cpp
  playlists/PlaylistsQueries.h
  playlists/PlaylistsScreenModel.h playlists/PlaylistsScreenModel.cpp
  playlists/PlaylistPageModel.h playlists/PlaylistPageModel.cpp
)
list(APPEND SORVEL_LIBRARY_QML
  collections/ShowEmptyMenuButton.qml
  collections/ShowEmptyToolbarItem.qml
  collections/CollectionRow.qml
  collections/CollectionsScreen.qml
  collections/AlbumSetPage.qml
  collections/CollectionPage.qml
  collections/FavoriteAlbumsPage.qml
  collections/CreationSheet.qml
  playlists/PlaylistsScreen.qml
  playlists/PlaylistPage.qml
)
