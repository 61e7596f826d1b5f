# Slic3r as a slicer engine: its ini files, its run and the slicer object.
add_library(tolvex_slic3r STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Slice3rConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Slice3rGCodeConvert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Slicer.h
  ${CMAKE_CURRENT_LIST_DIR}/SlicerSlic3r.cpp)
set_target_properties(tolvex_slic3r PROPERTIES AUTOMOC ON)
target_include_directories(tolvex_slic3r PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tolvex_slic3r PUBLIC tolvex_slicing tolvex_common tolvex_machine Qt5::Core)
tolvex_warnings(tolvex_slic3r)
