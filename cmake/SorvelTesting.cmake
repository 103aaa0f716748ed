# sorvel_add_gtest(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l1 l2] [TIMEOUT seconds])
# One GoogleTest executable; its cases are discovered when CTest runs (not at build time, since many
# tests need the session bus, the keyring or the test server that only the test script starts).
function(sorvel_add_gtest)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  # The entry point is compiled with the executable's own definitions: one that links Qt Widgets gets the
  # application object that its qApp (in Qt Test's helpers too) takes it for.
  add_executable(${T_NAME} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/testing/TestMain.cpp)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock sorvel_test_main Qt6::Gui sorvel_translations)
  target_compile_definitions(${T_NAME} PRIVATE SORVEL_BINARY_DIR="${CMAKE_BINARY_DIR}" SORVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # Without BUILD_TESTING the executable is still defined (its folder may set options on it) but is
  # neither built nor registered.
  if(NOT BUILD_TESTING)
    set_target_properties(${T_NAME} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # Instrumented code runs slower: about twice under AddressSanitizer, five times and more under
  # ThreadSanitizer. The tests wait for states, so only their limits grow.
  if(SORVEL_SANITIZE MATCHES "thread")
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 5")
  elseif(SORVEL_SANITIZE)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
  endif()
  set(props TIMEOUT ${T_TIMEOUT}
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  # In a sanitizer build each case's name begins with its executable's, so that a run can pick
  # executables by name (scripts/test.sh picks the ThreadSanitizer run's so).
  set(prefix "")
  if(SORVEL_SANITIZE)
    set(prefix "${T_NAME}/")
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_PREFIX "${prefix}" PROPERTIES ${props})
endfunction()
