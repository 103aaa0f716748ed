# bench_decode: decoding one page of 200 tracks as the server sends them into TrackItems and upsert rows.
add_executable(bench_decode ${CMAKE_CURRENT_LIST_DIR}/decode.cpp)
target_link_libraries(bench_decode PRIVATE sorvel_session server_client Qt6::Core ZLIB::ZLIB)
