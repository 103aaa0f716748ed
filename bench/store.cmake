# bench_store: writes a 100,000-track library the way the sync does, then opens the Songs list.
add_executable(bench_store ${CMAKE_CURRENT_LIST_DIR}/bench_store.cpp)
target_link_libraries(bench_store PRIVATE sorvel_model Qt6::Core SQLiteCpp)
