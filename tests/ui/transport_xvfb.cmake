# The real program under Xvfb, driven with real X events (xdotool) and checked on screenshots.
# Run it alone with: ctest -L xvfb
find_package(PkgConfig REQUIRED)
pkg_check_modules(TESMIRA_TEST_XCB REQUIRED IMPORTED_TARGET xcb)
# The close box of a window manager, for a display without one.
add_executable(tesmira_close_window ${CMAKE_CURRENT_LIST_DIR}/CloseWindow.cpp)
target_link_libraries(tesmira_close_window PRIVATE PkgConfig::TESMIRA_TEST_XCB tesmira_warnings)
if(TARGET tesmira-recording)
  add_test(NAME ui_transport_xvfb
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/transport_xvfb.sh $<TARGET_FILE:tesmira-recording>
                   ${CMAKE_BINARY_DIR}/screenshots/xvfb $<TARGET_FILE:tesmira_close_window>)
  set_tests_properties(ui_transport_xvfb PROPERTIES LABELS "xvfb;e2e" SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
