tesmira_add_test(ui_edit_text_painter_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/EditTextPainterTest.cpp
  LIBS tesmira_ui_test_support)
