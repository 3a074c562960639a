# The desktop services with the real program under Xvfb and openbox, on private buses with stand-in
# services. Run it alone with: ctest -R ui_desktop_xvfb
if(TARGET tesmira-recording AND TARGET tesmira_bus_standin)
  add_test(NAME ui_desktop_xvfb
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/desktop_xvfb.sh $<TARGET_FILE:tesmira-recording>
                   $<TARGET_FILE:tesmira_bus_standin> ${PROJECT_SOURCE_DIR}/tests/desktop/private-bus.conf)
  set_tests_properties(ui_desktop_xvfb PROPERTIES LABELS "xvfb;e2e" SKIP_RETURN_CODE 77 TIMEOUT 240)
endif()
