# Record and Play end to end through the real main window on the sound-server backend, against a
# private PulseAudio server with a speakerphone whose microphone hears its speaker.
if(TARGET tesmira_platform_backends AND TARGET tesmira_test_sound)
  tesmira_add_test(ui_transport_pulse_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/TransportPulseTest.cpp
    LIBS tesmira_ui_test_support tesmira_platform_backends tesmira_test_sound
    LABELS e2e)
  # A list of labels does not survive tesmira_add_test: gtest_discover_tests flattens it into its
  # PROPERTIES, so only the first label stays and the words after it swallow the ENVIRONMENT (the
  # window would then look for a display). The second label is set once the tests are discovered,
  # by a file CTest reads after the discovered tests' own.
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/ui_transport_pulse_tests_labels.cmake)
  file(WRITE ${labels_file}
       "if(ui_transport_pulse_tests_TESTS)\n"
       "  set_tests_properties(\${ui_transport_pulse_tests_TESTS} PROPERTIES LABELS \"e2e;sound\")\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endif()
