# bench_test_server: startup and a full 100k-track listing of the test server (see test-server/bench).
if(TARGET sorvel-test-server)
  add_executable(bench_test_server ${CMAKE_SOURCE_DIR}/test-server/bench/ListingBench.cpp)
  target_link_libraries(bench_test_server PRIVATE sorvel_test_server_core)   # for httplib and Qt Core
  target_compile_definitions(bench_test_server PRIVATE SORVEL_TEST_SERVER_PATH="$<TARGET_FILE:sorvel-test-server>")
  add_dependencies(bench_test_server sorvel-test-server)
endif()
