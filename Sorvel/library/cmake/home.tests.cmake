sorvel_add_gtest(NAME sorvel_home_tests
  SOURCES tests/LibraryFixture.h tests/HomeTests.cpp tests/DownloadsTests.cpp
  LIBS sorvel_library sorvel_libraryplugin Qt6::Test)
# The real window over the test server's demo library: Home and Downloads reached by clicks.
sorvel_add_gtest(NAME sorvel_home_window_tests
  SOURCES tests/HomeWindowTests.cpp
  LIBS sorvel_window_testing qt6keychain Qt6::Test
  TIMEOUT 240)
# What a screen reader finds in the real window, screen by screen.
sorvel_add_gtest(NAME sorvel_accessibility_tree_window_tests
  SOURCES tests/AccessibilityTreeWindowTests.cpp
  LIBS sorvel_window_testing qt6keychain Qt6::Test
  TIMEOUT 300)
