# The album cell and grid, the Albums screen with its sort menu, the album menus and the album page.
list(APPEND SORVEL_LIBRARY_SOURCES
  albums/AlbumGridLayout.h albums/AlbumGridLayout.cpp
  albums/AlbumQueries.h albums/AlbumQueries.cpp
  albums/AlbumListModel.h albums/AlbumListModel.cpp
  albums/AlbumMenuModel.h albums/AlbumMenuModel.cpp
  albums/AlbumsScreenModel.h albums/AlbumsScreenModel.cpp
  AlbumPageModel.h AlbumPageModel.cpp
)
list(APPEND SORVEL_LIBRARY_QML
  albums/AlbumGrid.qml
  albums/AlbumCell.qml
  albums/AlbumSlot.qml
  albums/AlbumMenu.qml
  albums/AlbumsPage.qml
  albums/AlbumsSortMenu.qml
  AlbumPage.qml
  albums/AlbumWideFooter.qml
  albums/AlbumPageContext.qml
  albums/AlbumWideLayout.qml
  albums/AlbumWideHeader.qml
  albums/AlbumDiscHeading.qml
  albums/AlbumTrackListLayout.qml
  albums/AlbumCompactHeader.qml
  albums/AlbumMoreBy.qml
)
