# bench_integration: the desktop search index of a 100,000-track library rebuilt, the search helper's
# answers over the session bus, and a `sorvel` command's round trip to a running instance. Needs the
# session bus and the Secret Service: bash scripts/with-test-services.sh build/bench/bench_integration
if(TARGET sorvel AND TARGET sorvel-test-server AND TARGET sorvel-search-provider)
  add_executable(bench_integration ${CMAKE_CURRENT_LIST_DIR}/integration.cpp)
  target_link_libraries(bench_integration PRIVATE sorvel_app sorvel_demo_run SQLiteCpp)
  target_compile_definitions(bench_integration PRIVATE SORVEL_APP_PATH="$<TARGET_FILE:sorvel>"
                             SORVEL_SEARCH_PROVIDER_PATH="$<TARGET_FILE:sorvel-search-provider>")
  add_dependencies(bench_integration sorvel sorvel-test-server sorvel-search-provider)
endif()
