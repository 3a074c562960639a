# No take lost unasked, with the real program under Xvfb: the close box during a recording (the
# question, Cancel), a kill -9 during a recording and the offer at the next start. Run it alone with:
# ctest -L xvfb
if(TARGET tesmira-recording)
  add_test(NAME ui_take_xvfb
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/take_xvfb.sh $<TARGET_FILE:tesmira-recording>
                   $<TARGET_FILE:tesmira_close_window> ${CMAKE_BINARY_DIR}/screenshots/take)
  set_tests_properties(ui_take_xvfb PROPERTIES LABELS "xvfb;e2e" SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
