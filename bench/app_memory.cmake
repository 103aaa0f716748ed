# bench_app_memory: the app's resident memory after its own first sync of a 100,000-track library
# and ten seconds idle.
add_executable(bench_app_memory ${CMAKE_CURRENT_LIST_DIR}/app_memory.cpp)
target_link_libraries(bench_app_memory PRIVATE Qt6::Core)
target_compile_definitions(bench_app_memory PRIVATE SORVEL_TEST_SERVER_PATH="$<TARGET_FILE:sorvel-test-server>"
                                                    SORVEL_APP_PATH="$<TARGET_FILE:sorvel>")
add_dependencies(bench_app_memory sorvel-test-server sorvel)
