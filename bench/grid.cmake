# The key/value grid: a keystroke into a cell of a 5,000-row grid (goal: under 5 ms), and the
# repaint of a grid showing a 2 MB icon.
add_executable(bench_grid ${CMAKE_CURRENT_LIST_DIR}/bench_grid.cpp)
target_link_libraries(bench_grid PRIVATE bench_gui_main)
target_link_libraries(bench_grid PRIVATE catalogue_editor Qt6::Test benchmark::benchmark)
