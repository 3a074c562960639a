# The view and the time edit drawing straight into their X windows, read back from a real X server.
# Run it alone with: ctest -L xvfb
add_executable(ui_direct_screen_tests ${CMAKE_CURRENT_LIST_DIR}/DirectScreenTest.cpp)
target_link_libraries(ui_direct_screen_tests PRIVATE tesmira_ui_test_support tesmira_test_main tesmira_warnings)
add_test(NAME ui_direct_screen COMMAND ${CMAKE_CURRENT_LIST_DIR}/under_xvfb.sh $<TARGET_FILE:ui_direct_screen_tests>)
set_tests_properties(ui_direct_screen PROPERTIES LABELS "xvfb;unit" SKIP_RETURN_CODE 77 TIMEOUT 120)
