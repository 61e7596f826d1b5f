# The mesh-repair dialog's tests and the fake repair program.
add_executable(fake_meshfix ${CMAKE_CURRENT_LIST_DIR}/fake_meshfix.cpp)
tolvex_warnings(fake_meshfix)

if(TARGET tolvex_meshfix_dialog)
  tolvex_add_gtest(meshfix_dialog_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/MeshFixDialogTest.cpp
    LIBS tolvex_meshfix_dialog
    LABELS offscreen
    TIMEOUT 60)
  target_compile_definitions(meshfix_dialog_test PRIVATE FAKE_MESHFIX_PATH="$<TARGET_FILE:fake_meshfix>")
  add_dependencies(meshfix_dialog_test fake_meshfix)

  tolvex_add_gtest(meshfix_dialog_admesh_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/MeshFixDialogAdmeshTest.cpp
    LIBS tolvex_meshfix_dialog
    LABELS external
    TIMEOUT 60)
  add_dependencies(meshfix_dialog_admesh_test tolvex_meshfix_standin)
endif()
