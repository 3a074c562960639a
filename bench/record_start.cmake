# Record to the first block through the sound server, for the window and for the engine alone (a
# timed program on the tests' private servers; needs the tests' window and sound harnesses).
if(TARGET tesmira_platform_backends AND TARGET tesmira_test_sound AND TARGET tesmira_ui)
  add_executable(record_start_time ${CMAKE_CURRENT_LIST_DIR}/RecordStartTime.cpp)
  target_link_libraries(record_start_time PRIVATE tesmira_ui tesmira_platform_backends tesmira_test_sound
                        benchmark::benchmark tesmira_warnings)
endif()
