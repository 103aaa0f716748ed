# bench_player: time from play() to the first frame at the sink (local FLAC, loopback stream) and CPU while playing.
pkg_check_modules(SORVEL_BENCH_PLAYER_HTTPLIB IMPORTED_TARGET cpp-httplib)
if(TARGET sorvel_player AND SORVEL_BENCH_PLAYER_HTTPLIB_FOUND)
  add_executable(bench_player ${CMAKE_CURRENT_LIST_DIR}/player.cpp)
  target_link_libraries(bench_player PRIVATE sorvel_player PkgConfig::SORVEL_BENCH_PLAYER_HTTPLIB Threads::Threads)
endif()
