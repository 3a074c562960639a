# The Open command's file dialog as the user meets it: which files it offers.
tesmira_add_test(ui_open_dialog_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/OpenDialogTest.cpp
  LIBS tesmira_ui_test_support)
