# vandrel_add_test(NAME name SOURCES ... LIBS ... [GUI])
# One QtTest executable registered with CTest. GUI tests run on the offscreen platform.
# Fixtures are found through VANDREL_TEST_DATA (tests/data). Every test links test_support
# (tests/support): the fixed clock, the scripted prompter and main window, failing devices and
# file helpers, included by their bare names.
function(vandrel_add_test)
  cmake_parse_arguments(T "GUI" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test test_support ${T_LIBS})
  target_compile_definitions(${T_NAME} PRIVATE
    VANDREL_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    VANDREL_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  # A test program that crashes and then hangs must not stall the suite.
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 600)
  if(T_GUI)
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()

add_subdirectory(${PROJECT_SOURCE_DIR}/tests/support ${CMAKE_BINARY_DIR}/tests/support)
