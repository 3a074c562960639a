# The window manager's "is it alive?" ping sent to the window every 10 ms (bench/window_ping.sh).
find_package(PkgConfig REQUIRED)
pkg_check_modules(TESMIRA_BENCH_XCB REQUIRED IMPORTED_TARGET xcb)
add_executable(window_ping ${CMAKE_CURRENT_LIST_DIR}/WindowPing.cpp)
target_link_libraries(window_ping PRIVATE PkgConfig::TESMIRA_BENCH_XCB tesmira_warnings)
