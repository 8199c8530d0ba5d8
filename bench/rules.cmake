# ValidateGrid throughput over realistic items.
add_executable(bench_rules ${CMAKE_CURRENT_LIST_DIR}/bench_rules.cpp)
target_link_libraries(bench_rules PRIVATE bench_support catalogue_rules benchmark::benchmark)
