tesmira_add_test(ui_time_edit_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/TimeEditTextTest.cpp
  LIBS tesmira_ui_test_support)
