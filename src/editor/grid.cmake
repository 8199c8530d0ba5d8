# The key/value grid: the view over GridRows, its delegate, the cell editor and its pick list.
target_sources(catalogue_editor PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/celleditor.cpp ${CMAKE_CURRENT_LIST_DIR}/celleditor.h
    ${CMAKE_CURRENT_LIST_DIR}/iconpreviewcache.cpp ${CMAKE_CURRENT_LIST_DIR}/iconpreviewcache.h
    ${CMAKE_CURRENT_LIST_DIR}/keyvaluedelegate.cpp ${CMAKE_CURRENT_LIST_DIR}/keyvaluedelegate.h
    ${CMAKE_CURRENT_LIST_DIR}/keyvaluegrid.cpp ${CMAKE_CURRENT_LIST_DIR}/keyvaluegrid.h
    ${CMAKE_CURRENT_LIST_DIR}/picklistpopup.cpp ${CMAKE_CURRENT_LIST_DIR}/picklistpopup.h
)
