# The slicer registry and the slicing-progress interface.
add_library(tolvex_slicer_registry STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SlicerRegistry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SlicerRegistry.h
  ${CMAKE_CURRENT_LIST_DIR}/SliceProgress.h)
target_include_directories(tolvex_slicer_registry PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tolvex_slicer_registry PUBLIC Qt5::Core PRIVATE tolvex_slic3r)
tolvex_warnings(tolvex_slicer_registry)
