# The window's benchmarks; bench/startup.sh times the real program under Xvfb.
if(TARGET catalogue_editor AND EXISTS ${PROJECT_SOURCE_DIR}/src/editor/unit1.h)
  add_executable(bench_window bench_window.cpp)
  target_link_libraries(bench_window PRIVATE bench_gui_main)
  target_link_libraries(bench_window PRIVATE bench_support catalogue_editor Qt6::Test
                        benchmark::benchmark)
endif()
