# No take lost unasked, through the real main window on virtual devices: the close during a
# recording, Record over an unanswered take, the offer at the next start, a file that cannot be cut.
tesmira_add_test(ui_take_e2e_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TakeEndToEndTest.cpp
  LIBS tesmira_ui_test_support tesmira_platform_virtual
  LABELS e2e)
