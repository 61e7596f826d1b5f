# The settings record is header-only; the machine types read it before the own slicer exists.
add_library(tolvex_slicing_settings INTERFACE)
target_include_directories(tolvex_slicing_settings INTERFACE ${CMAKE_CURRENT_LIST_DIR})
