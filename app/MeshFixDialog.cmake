# The mesh-repair dialog, its own library so that it builds and tests without the window.
add_library(tolvex_meshfix_dialog STATIC
  ${CMAKE_CURRENT_LIST_DIR}/MeshFixDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshFixDialog.h
  ${CMAKE_CURRENT_LIST_DIR}/MeshFixDialog.ui)
set_target_properties(tolvex_meshfix_dialog PROPERTIES AUTOMOC ON AUTOUIC ON)
target_include_directories(tolvex_meshfix_dialog PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tolvex_meshfix_dialog PUBLIC tolvex_common Qt5::Widgets)
tolvex_warnings(tolvex_meshfix_dialog)
