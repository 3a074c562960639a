# The capture path's CPU cost per second of recording (16 kHz, noise reduction and gain control at
# recording time), on virtual devices.
if(TARGET tesmira_platform_virtual)
  add_executable(engine_bench ${CMAKE_CURRENT_LIST_DIR}/EngineBenchmark.cpp)
  target_link_libraries(engine_bench PRIVATE tesmira_audio tesmira_platform_virtual benchmark::benchmark
                        tesmira_warnings)
endif()
