# bench_player: time from play() to the first frame at the sink (local FLAC, loopback stream), CPU while playing,
# and what is heard through the sound server (first sound, resume) beside mpv.
pkg_check_modules(SORVEL_BENCH_PLAYER_HTTPLIB IMPORTED_TARGET cpp-httplib)
pkg_check_modules(SORVEL_BENCH_PLAYER_PULSE REQUIRED IMPORTED_TARGET libpulse-simple)
if(TARGET sorvel_player AND SORVEL_BENCH_PLAYER_HTTPLIB_FOUND)
  add_executable(bench_player ${CMAKE_CURRENT_LIST_DIR}/player.cpp)
  target_link_libraries(bench_player PRIVATE sorvel_player PkgConfig::SORVEL_BENCH_PLAYER_HTTPLIB PkgConfig::SORVEL_BENCH_PLAYER_PULSE
                                             Qt6::Network Threads::Threads)
endif()
