# Home and Downloads: their list models and query builders, and their QML.
list(APPEND SORVEL_LIBRARY_SOURCES
  home/HomeQueries.h
  home/TileModels.h home/TileModels.cpp
  home/ContinueListeningModel.h home/ContinueListeningModel.cpp
  home/RandomAlbum.h home/RandomAlbum.cpp
  home/QuickPlay.h home/QuickPlay.cpp
  home/HomeSections.h home/HomeSections.cpp
  downloads/DownloadsModel.h downloads/DownloadsModel.cpp
)
list(APPEND SORVEL_LIBRARY_QML
  home/HomePage.qml
  home/HomeArtwork.qml
  home/LaterSection.qml
  home/QuickPlayRow.qml
  home/HomeStrip.qml
  home/CoverTile.qml
  home/HistoryCard.qml
  home/RandomAlbumCard.qml
  downloads/DownloadsPage.qml
  downloads/DownloadRow.qml
  downloads/DownloadRemoveButton.qml
)
# The QML type registration includes each type's header by its file name.
include_directories(${CMAKE_CURRENT_SOURCE_DIR}/home ${CMAKE_CURRENT_SOURCE_DIR}/downloads)
