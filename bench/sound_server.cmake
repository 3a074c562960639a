# The capture path through the sound-server backend, on the tests' private PulseAudio and PipeWire
# servers (needs the tests' sound harness, built with the tests).
if(TARGET tesmira_platform_pulse AND TARGET tesmira_test_sound)
  add_executable(sound_server_bench ${CMAKE_CURRENT_LIST_DIR}/SoundServerBenchmark.cpp)
  target_link_libraries(sound_server_bench PRIVATE tesmira_audio tesmira_platform_pulse tesmira_settings
                        tesmira_test_sound benchmark::benchmark tesmira_warnings)
endif()
