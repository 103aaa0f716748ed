sorvel_add_gtest(NAME sorvel_library_songs_tests
  SOURCES tests/SongsScreenTests.cpp
  LIBS sorvel_library Qt6::Test)
