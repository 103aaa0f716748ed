sorvel_add_gtest(NAME sorvel_library_artists_tests
  SOURCES tests/LibraryFixture.h tests/ArtistScreensTests.cpp
  LIBS sorvel_library Qt6::Test)
sorvel_add_gtest(NAME sorvel_library_artists_window_tests
  SOURCES tests/ArtistsWindowTests.cpp
  LIBS sorvel_window_testing qt6keychain Qt6::Test
  TIMEOUT 180)
sorvel_add_gtest(NAME sorvel_library_artists_play_tests
  SOURCES tests/ArtistPlayTests.cpp
  LIBS sorvel_library qt6keychain Qt6::Test
  TIMEOUT 180)
