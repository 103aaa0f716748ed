# bench_stream_memory: the bytes a long stream holds in memory once the disk refuses its file.
pkg_check_modules(SORVEL_BENCH_STREAM_HTTPLIB IMPORTED_TARGET cpp-httplib)
if(SORVEL_BENCH_STREAM_HTTPLIB_FOUND)
  add_executable(bench_stream_memory ${CMAKE_CURRENT_LIST_DIR}/stream_memory.cpp)
  target_link_libraries(bench_stream_memory PRIVATE data_reader PkgConfig::SORVEL_BENCH_STREAM_HTTPLIB Qt6::Network Threads::Threads)
endif()
