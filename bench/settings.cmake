# bench_settings: from a band edit in the Equalizer pane's controller to the first frame rendered with it.
if(TARGET sorvel_settings)
  add_executable(bench_settings ${CMAKE_CURRENT_LIST_DIR}/settings.cpp)
  target_link_libraries(bench_settings PRIVATE sorvel_settings sorvel_player Threads::Threads)
endif()
