# bench_ui: the window's cold start over a synced 100,000-track library and its memory when idle on Home.
if(TARGET sorvel AND TARGET sorvel-test-server)
  add_executable(bench_ui ${CMAKE_CURRENT_LIST_DIR}/ui.cpp)
  target_link_libraries(bench_ui PRIVATE sorvel_app sorvel_demo_run Qt6::Test Qt6::Concurrent Qt6::Widgets SQLiteCpp)
  target_compile_definitions(bench_ui PRIVATE SORVEL_APP_PATH="$<TARGET_FILE:sorvel>")
  add_dependencies(bench_ui sorvel sorvel-test-server)
endif()
