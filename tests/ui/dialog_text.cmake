# Every label and button text of the three dialog templates fits its rectangle with the fonts in use;
# the program's version block is linked in, so the About box shows the version it ships with.
tesmira_add_test(ui_dialog_text_fit_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/DialogTextFitTest.cpp
  LIBS tesmira_ui_test_support)
tesmira_embed_version_block(ui_dialog_text_fit_tests)
