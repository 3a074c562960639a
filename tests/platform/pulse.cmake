# The sound-server backend: its pure rules, and the backend against private PulseAudio and PipeWire
# servers (the sound-server harness of tests/support).
if(TARGET tesmira_platform_pulse)
  tesmira_add_test(platform_pulse_mapping_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/PulseMappingTest.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/PulseStreamMappingTest.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/CaptureByteRingTest.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/FarEndMixTest.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/SuspendedSilenceTest.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/PulseReconnectionTest.cpp
                   LIBS tesmira_platform_pulse)
endif()
if(TARGET tesmira_platform_pulse AND TARGET tesmira_platform_backends AND TARGET tesmira_test_sound)
  tesmira_add_test(platform_pulse_server_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/PulseBackendTest.cpp
                   LIBS tesmira_platform_pulse tesmira_platform_backends tesmira_mixer tesmira_settings
                        tesmira_test_sound
                   LABELS sound)
endif()
