# The window's accessibility tree read through AT-SPI on a private session bus, as a screen reader
# reads it, while a recording runs on the demo speakerphone. Run it alone with: ctest -L a11y
if(TARGET tesmira-recording)
  add_test(NAME ui_accessibility_tree
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/accessibility_xvfb.sh $<TARGET_FILE:tesmira-recording>
                   ${CMAKE_CURRENT_LIST_DIR}/accessibility_tree.py)
  set_tests_properties(ui_accessibility_tree PROPERTIES LABELS "xvfb;e2e;a11y" SKIP_RETURN_CODE 77 TIMEOUT 180)
endif()
# The same names and values through Qt's accessibility interfaces, in the test process.
tesmira_add_test(ui_accessible_controls_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/AccessibleControlsTest.cpp
  LIBS tesmira_ui_test_support)
