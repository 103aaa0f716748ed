# Library search, its suggestions, the two track sheets and the songs screens: their files and tests,
# listed apart from the rest of the module.
set(SORVEL_TRACKS_SEARCH_SOURCES
  LibrarySearch.h LibrarySearch.cpp
  SearchSuggestionsModel.h SearchSuggestionsModel.cpp
  TrackDetailsFormatter.h TrackDetailsFormatter.cpp
  TrackDetailsModel.h TrackDetailsModel.cpp
  PlaylistPickerModel.h PlaylistPickerModel.cpp
)
set(SORVEL_TRACKS_SEARCH_QML
  qml/SearchSuggestions.qml
  qml/SuggestionSectionHeading.qml
  qml/AddToPlaylistSheet.qml
  qml/TrackDetailSheet.qml
)
set(SORVEL_TRACKS_SEARCH_TESTS
  tests/LibrarySearchTests.cpp
  tests/SearchSuggestionsTests.cpp
  tests/TrackSheetsTests.cpp
)
set(SORVEL_TRACKS_SEARCH_VIEW_TESTS
  tests/SongsTableScrollTests.cpp
)
