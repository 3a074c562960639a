# The waveform view's cost per block of recording, drawn off-screen.
add_executable(view_bench ${CMAKE_CURRENT_LIST_DIR}/ViewBenchmark.cpp)
target_link_libraries(view_bench PRIVATE tesmira_display benchmark::benchmark tesmira_warnings)
