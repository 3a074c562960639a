# The view drawing straight into its X window and the elapsed-time edit, read back from a real X
# server. Run it alone with: ctest -L xvfb
find_package(PkgConfig REQUIRED)
pkg_check_modules(TESMIRA_TEST_XCB REQUIRED IMPORTED_TARGET xcb)
add_executable(ui_direct_screen_tests ${CMAKE_CURRENT_LIST_DIR}/DirectScreenTest.cpp)
target_link_libraries(ui_direct_screen_tests PRIVATE tesmira_ui_demo_window tesmira_test_main PkgConfig::TESMIRA_TEST_XCB
                      Qt6::Test tesmira_warnings)
add_test(NAME ui_direct_screen COMMAND ${CMAKE_CURRENT_LIST_DIR}/under_xvfb.sh $<TARGET_FILE:ui_direct_screen_tests>)
set_tests_properties(ui_direct_screen PROPERTIES LABELS "xvfb;realtime" SKIP_RETURN_CODE 77 TIMEOUT 120)
