# Record and Play end to end through the real main window on the sound-server backend, against a
# private PulseAudio server with a speakerphone whose microphone hears its speaker.
if(TARGET tesmira_platform_backends AND TARGET tesmira_test_sound)
  tesmira_add_test(ui_transport_pulse_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/TransportPulseTest.cpp
    LIBS tesmira_ui_test_support tesmira_platform_backends tesmira_test_sound
    LABELS "e2e;sound")
endif()
