# bench_audio: time to the first 4096-frame buffer from a local FLAC file and from a loopback stream
# of it (the test server), and decoding speed in times real time for each format.
add_executable(bench_audio ${CMAKE_CURRENT_LIST_DIR}/audio.cpp)
target_link_libraries(bench_audio PRIVATE audio_reader Qt6::Core Qt6::Network)
target_compile_definitions(bench_audio PRIVATE SORVEL_BINARY_DIR="${CMAKE_BINARY_DIR}")
