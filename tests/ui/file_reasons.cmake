# The window's messages about files and the converter, each with its reason: a full disk (a file size
# limit here, a full tmpfs in the second run), a read-only folder, a name too long, too many open files.
tesmira_add_test(ui_file_reason_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/FileFailureReasonsTest.cpp
  LIBS tesmira_ui_test_support)
add_test(NAME ui_file_reasons_small_disk
         COMMAND ${PROJECT_SOURCE_DIR}/tests/support/with_small_disk.sh 16k $<TARGET_FILE:ui_file_reason_tests>
                 --gtest_filter=*FullDisk*)
set_tests_properties(ui_file_reasons_small_disk PROPERTIES LABELS unit SKIP_RETURN_CODE 77
                     ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
