sorvel_add_gtest(NAME sorvel_library_albums_tests
  SOURCES tests/LibraryFixture.h tests/AlbumGridTests.cpp tests/AlbumPageTests.cpp
  LIBS sorvel_library sorvel_libraryplugin Qt6::Test)
sorvel_add_gtest(NAME sorvel_library_albums_window_tests
  SOURCES tests/AlbumsWindowTests.cpp
  LIBS sorvel_window_testing qt6keychain Qt6::Test
  TIMEOUT 180)
sorvel_add_gtest(NAME sorvel_library_albums_server_tests
  SOURCES tests/AlbumMenuServerTests.cpp
  LIBS sorvel_library qt6keychain Qt6::Test
  TIMEOUT 180)
# The album grid and the Home shelves in the real window, by keys alone.
sorvel_add_gtest(NAME sorvel_library_keys_window_tests
  SOURCES tests/LibraryKeysWindowTests.cpp
  LIBS sorvel_window_testing qt6keychain Qt6::Test
  TIMEOUT 240)
