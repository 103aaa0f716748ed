# bench_sync: a full sync of a 100,000-track library from the test server, a second one with no
# changes, and a refresh with no changes.
if(TARGET sorvel_session AND TARGET sorvel-test-server)
  add_executable(bench_sync ${CMAKE_CURRENT_LIST_DIR}/sync.cpp)
  target_link_libraries(bench_sync PRIVATE sorvel_session Qt6::Gui)
  target_compile_definitions(bench_sync PRIVATE SORVEL_TEST_SERVER_PATH="$<TARGET_FILE:sorvel-test-server>")
  add_dependencies(bench_sync sorvel-test-server)
endif()
