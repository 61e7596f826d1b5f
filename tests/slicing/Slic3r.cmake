# Slic3r: ini files, runs, the slicer engine and its dialogs.
tolvex_add_gtest(slic3r_config_test SOURCES Slic3rConfigTest.cpp LIBS tolvex_slic3r LABELS unit TIMEOUT 60)
add_dependencies(slic3r_config_test tolvex_stage_data)
tolvex_add_de_DE_run(slic3r_config_test)
tolvex_add_gtest(slic3r_run_test SOURCES Slic3rRunTest.cpp LIBS tolvex_slic3r tolvex_slicer_registry tolvex_test_filebytes
                 LABELS offscreen TIMEOUT 120)
add_dependencies(slic3r_run_test tolvex_stage_data)
tolvex_add_gtest(slic3r_dialogs_test SOURCES Slic3rDialogsTest.cpp LIBS tolvex_slic3r_dialogs LABELS offscreen TIMEOUT 120)
target_include_directories(slic3r_dialogs_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/workspace)
add_dependencies(slic3r_dialogs_test tolvex_stage_data)
tolvex_add_gtest(slic3r_external_test SOURCES Slic3rExternalTest.cpp
                 LIBS tolvex_slic3r_dialogs tolvex_test_s3gdump tolvex_test_filebytes LABELS external TIMEOUT 180)
target_include_directories(slic3r_external_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/workspace)
add_dependencies(slic3r_external_test tolvex_stage_data)
tolvex_add_gtest(slic3r_tour SOURCES Slic3rTourTest.cpp
                 LIBS tolvex_slic3r_dialogs tolvex_test_s3gdump tolvex_test_filebytes LABELS "xvfb;external" TIMEOUT 180)
target_include_directories(slic3r_tour PRIVATE ${CMAKE_SOURCE_DIR}/tests/workspace)
add_dependencies(slic3r_tour tolvex_stage_data)
tolvex_add_de_DE_run(slic3r_dialogs_test)
