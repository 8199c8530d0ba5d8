target_sources(catalogue_editor PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/flowlayout.cpp ${CMAKE_CURRENT_LIST_DIR}/flowlayout.h
    ${CMAKE_CURRENT_LIST_DIR}/messageboxes.cpp ${CMAKE_CURRENT_LIST_DIR}/messageboxes.h
    ${CMAKE_CURRENT_LIST_DIR}/programinfo.h
    ${CMAKE_CURRENT_LIST_DIR}/unit1.cpp ${CMAKE_CURRENT_LIST_DIR}/unit1.h
    ${CMAKE_CURRENT_LIST_DIR}/pictures.qrc
)
set_target_properties(catalogue_editor PROPERTIES AUTORCC ON)
