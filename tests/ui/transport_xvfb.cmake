# The real program under Xvfb, driven with real X events (xdotool) and checked on screenshots.
# Run it alone with: ctest -L xvfb
if(TARGET tesmira-recording)
  add_test(NAME ui_transport_xvfb
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/transport_xvfb.sh $<TARGET_FILE:tesmira-recording>
                   ${CMAKE_BINARY_DIR}/screenshots/xvfb)
  set_tests_properties(ui_transport_xvfb PROPERTIES LABELS "xvfb;e2e" SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
