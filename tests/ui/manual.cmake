# The User's Manual against the dialogs it describes.
tesmira_add_test(ui_manual_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ManualTest.cpp LIBS tesmira_ui_test_support)
target_compile_definitions(ui_manual_tests PRIVATE
  TESMIRA_MANUAL_PATH="${PROJECT_SOURCE_DIR}/res/manual/Tesmira Recording Utility Help.html")
