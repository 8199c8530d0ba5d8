# The editing workflow: Load through the workflow and its models against the reader alone,
# Validate all, and Select item of an item with a large icon. loadpeak_editor measures the peak
# memory of a Load in a process of its own, as readpeak does for the reader.
add_executable(bench_editor ${CMAKE_CURRENT_LIST_DIR}/bench_editor.cpp)
target_link_libraries(bench_editor PRIVATE bench_gui_main)
target_link_libraries(bench_editor PRIVATE bench_support catalogue_editor benchmark::benchmark)

add_executable(loadpeak_editor ${CMAKE_CURRENT_LIST_DIR}/loadpeak_editor.cpp)
target_link_libraries(loadpeak_editor PRIVATE bench_support catalogue_editor)
