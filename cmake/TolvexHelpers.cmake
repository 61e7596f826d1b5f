# Warnings on our own targets; third-party headers come in as SYSTEM includes.
function(tolvex_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(TOLVEX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# tolvex_stage_program(<target> <path relative to the application folder>)
# Copies the built program to its installed name after each build; never a symlink,
# since applicationDirPath resolves links.
function(tolvex_stage_program target path)
  get_filename_component(dir "${TOLVEX_APP_DIR}/${path}" DIRECTORY)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
    COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:${target}>" "${TOLVEX_APP_DIR}/${path}"
    VERBATIM)
endfunction()

# tolvex_add_gtest(<name> SOURCES ... LIBS ... LABELS ... [ENVIRONMENT ...] [TIMEOUT s])
# One GoogleTest program with the shared test main, registered as one ctest entry.
function(tolvex_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE tolvex_test_main ${T_LIBS})
  tolvex_warnings(${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 180)
  endif()
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
  if("xvfb" IN_LIST T_LABELS)
    list(APPEND T_ENVIRONMENT QT_QPA_PLATFORM=xcb)
    # One X server serves the whole run and has no window manager: windows of two such
    # tests would overlap, and a test reading pixels back would read the other's.
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK x_display)
  endif()
  if(T_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
endfunction()

# tolvex_add_pytest(<name> SCRIPT <file> [ARGS ...] LABELS ... [ENVIRONMENT ...] [FIXTURES ...])
# A black-box test written in Debian's python3 (its packaged modules import only there).
function(tolvex_add_pytest name)
  cmake_parse_arguments(T "" "SCRIPT;TIMEOUT" "ARGS;LABELS;ENVIRONMENT;FIXTURES" ${ARGN})
  add_test(NAME ${name} COMMAND ${TOLVEX_PYTHON} ${T_SCRIPT} ${T_ARGS})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
  if(T_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
  if(T_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${T_FIXTURES}")
  endif()
endfunction()

# tolvex_add_de_DE_run(<test target>): runs a test program once more under a German
# locale (decimal comma), which the fixture test tolvex_locale_de_DE builds.
function(tolvex_add_de_DE_run target)
  add_test(NAME ${target}_de_DE COMMAND ${target})
  get_test_property(${target} LABELS labels)
  get_test_property(${target} TIMEOUT timeout)
  set_tests_properties(${target}_de_DE PROPERTIES LABELS "${labels}" TIMEOUT ${timeout}
    FIXTURES_REQUIRED tolvex_de_DE
    ENVIRONMENT "LOCPATH=${CMAKE_BINARY_DIR}/test-locales;LC_ALL=de_DE.UTF-8;LANG=de_DE.UTF-8;TOLVEX_EXPECT_LOCALE=de_DE")
endfunction()
