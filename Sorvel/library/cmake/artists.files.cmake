list(APPEND SORVEL_LIBRARY_SOURCES
  ScreenModel.h ScreenModel.cpp
  LibraryRows.h LibraryRows.cpp
  LibraryQueries.h
  GenrePageModel.h GenrePageModel.cpp
  LibraryPageModel.h LibraryPageModel.cpp
  artists/ArtistQueries.h artists/ArtistQueries.cpp
  artists/ArtistPageModel.h artists/ArtistPageModel.cpp
  artists/ArtistsScreenModel.h artists/ArtistsScreenModel.cpp)
list(APPEND SORVEL_LIBRARY_QML
  artists/ArtistRow.qml
  artists/ArtistsPage.qml
  artists/ArtistPage.qml
  artists/TopSongsGrid.qml
  qml/GenrePage.qml
  qml/GenresPage.qml
  qml/LibraryPage.qml
  qml/LibraryLink.qml
  qml/PlayShuffleRow.qml
  qml/ViewSpacer.qml)
