vandrel_add_test(NAME tst_unit1 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_unit1.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/scriptedprompter.h LIBS catalogue_editor GUI)
