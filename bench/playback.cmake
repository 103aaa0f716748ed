# bench_playback: starting a 10,000-track list, shuffling a 100,000-track library, downloading 200 tracks.
if(TARGET sorvel_playback AND TARGET sorvel_test_main)
  add_executable(bench_playback ${CMAKE_CURRENT_LIST_DIR}/playback.cpp
                                ${CMAKE_SOURCE_DIR}/testing/playback/ServerLibrary.cpp)
  target_link_libraries(bench_playback PRIVATE sorvel_playback sorvel_test_main Qt6::Gui)
  if(TARGET sorvel-test-server)
    add_dependencies(bench_playback sorvel-test-server)
  endif()
endif()
