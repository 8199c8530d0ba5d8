vandrel_add_test(NAME tst_keyvaluegrid
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_keyvaluegrid.cpp ${CMAKE_CURRENT_LIST_DIR}/scriptedprompter.h
    LIBS catalogue_editor GUI)
