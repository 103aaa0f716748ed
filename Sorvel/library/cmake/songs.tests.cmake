sorvel_add_gtest(NAME sorvel_library_songs_tests
  SOURCES tests/SongsScreenTests.cpp
  LIBS sorvel_library Qt6::Test)
# The page models' maker and the window's state object, without a window.
sorvel_add_gtest(NAME sorvel_library_page_models_tests
  SOURCES tests/PageModelsTests.cpp
  LIBS sorvel_library Qt6::Test)
