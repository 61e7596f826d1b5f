# The Slic3r settings and slicing dialogs.
add_library(tolvex_slic3r_dialogs STATIC
  ${CMAKE_CURRENT_LIST_DIR}/GenerateGCodeFileDialogWithSlice3r.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GenerateGCodeFileDialogWithSlice3r.ui
  ${CMAKE_CURRENT_LIST_DIR}/Slic3rSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Slic3rSettings.ui)
set_target_properties(tolvex_slic3r_dialogs PROPERTIES AUTOMOC ON AUTOUIC ON)
target_include_directories(tolvex_slic3r_dialogs PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tolvex_slic3r_dialogs PUBLIC tolvex_slic3r tolvex_workspace tolvex_printer Qt5::Widgets)
tolvex_warnings(tolvex_slic3r_dialogs)
