sorvel_add_gtest(NAME sorvel_library_collections_tests
  SOURCES tests/CollectionsModelTests.cpp tests/CreateFormTests.cpp
  LIBS sorvel_library sorvel_libraryplugin Qt6::Test)
sorvel_add_gtest(NAME sorvel_library_collections_window_tests
  SOURCES tests/CollectionsWindowTests.cpp
  LIBS sorvel_window_testing qt6keychain Qt6::Test
  TIMEOUT 180)
