# The print progress strip; a Widgets target of its own so the shell can link it
# without the rest of the printer link.
add_library(tolvex_print_panel STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PrintProgressPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrintProgressPanel.h
  ${CMAKE_CURRENT_LIST_DIR}/PrintProgressPanel.ui)
set_target_properties(tolvex_print_panel PROPERTIES AUTOMOC ON AUTOUIC ON)
target_include_directories(tolvex_print_panel PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tolvex_print_panel PUBLIC Qt5::Widgets)
if(TARGET tolvex_machine)
  target_link_libraries(tolvex_print_panel PUBLIC tolvex_machine)
endif()
if(TARGET tolvex_printer)
  target_link_libraries(tolvex_print_panel PUBLIC tolvex_printer)
endif()
tolvex_warnings(tolvex_print_panel)

# The print-size calibration dialog, a Widgets piece like the strip.
add_library(tolvex_calibration STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CalibratePrintSizeDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CalibratePrintSizeDialog.h
  ${CMAKE_CURRENT_LIST_DIR}/CalibratePrintSizeDialog.ui)
set_target_properties(tolvex_calibration PROPERTIES AUTOMOC ON AUTOUIC ON)
target_include_directories(tolvex_calibration PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tolvex_calibration PUBLIC Qt5::Widgets tolvex_machine)
tolvex_warnings(tolvex_calibration)
