# Mirrors data/ into the application folder (copy if different) and creates
# the folders the program expects even when data/ has nothing for them.
file(GLOB_RECURSE files RELATIVE "${SRC}" "${SRC}/*")
foreach(f ${files})
  get_filename_component(dir "${DST}/${f}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  if(IS_SYMLINK "${SRC}/${f}")
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${SRC}/${f}" "${DST}/${f}")
endforeach()
foreach(d media examples machine tools/gpx/ConfigsTemplate tools/gpx/Win_32
          tools/mix_tools/Win7_32 tools/meshfix/Win7_32
          tools/slicer/zazirizaza/Win7_32 tools/slicer/zazirizaza/Configs
          tools/slicer/slic3r/Windows/Slic3r tools/slicer/slic3r/Configs)
  file(MAKE_DIRECTORY "${DST}/${d}")
endforeach()
