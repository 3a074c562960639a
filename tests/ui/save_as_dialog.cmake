# Save As through the program's own save dialog, with the real converter for MP3.
tesmira_add_test(ui_save_as_dialog_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/SaveAsDialogTest.cpp
  LIBS tesmira_ui_test_support)
