# The real program under Xvfb with openbox: four restarts reopen the window's frame where it was closed.
if(TARGET tesmira-recording)
  add_test(NAME ui_placement_xvfb
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/placement_xvfb.sh $<TARGET_FILE:tesmira-recording>)
  set_tests_properties(ui_placement_xvfb PROPERTIES LABELS "xvfb;e2e" SKIP_RETURN_CODE 77 TIMEOUT 180)
endif()
