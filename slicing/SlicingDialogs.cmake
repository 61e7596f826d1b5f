# The own slicer's dialogs: settings, custom profiles, the run and its result.
add_library(tolvex_slicing_dialogs STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CreateProfileDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CreateProfileDialog.h
  ${CMAKE_CURRENT_LIST_DIR}/CreateProfileDialog.ui
  ${CMAKE_CURRENT_LIST_DIR}/GCodeGeneratorDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GCodeGeneratorDialog.h
  ${CMAKE_CURRENT_LIST_DIR}/GCodeGeneratorDialog.ui
  ${CMAKE_CURRENT_LIST_DIR}/GenerateGCodeFileDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GenerateGCodeFileDialog.h
  ${CMAKE_CURRENT_LIST_DIR}/GenerateGCodeFileDialog.ui
  ${CMAKE_CURRENT_LIST_DIR}/PreviewInfoDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreviewInfoDialog.h
  ${CMAKE_CURRENT_LIST_DIR}/PreviewInfoDialog.ui
  ${CMAKE_CURRENT_LIST_DIR}/ProfileSummary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProfileSummary.h
  ${CMAKE_CURRENT_LIST_DIR}/SlicingMessages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SlicingMessages.h)
set_target_properties(tolvex_slicing_dialogs PROPERTIES AUTOMOC ON AUTOUIC ON)
target_include_directories(tolvex_slicing_dialogs PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tolvex_slicing_dialogs PUBLIC tolvex_slicing tolvex_printer tolvex_print_panel
  tolvex_resources Qt5::Widgets)
tolvex_warnings(tolvex_slicing_dialogs)
