# The private PulseAudio and PipeWire servers of tests/support that the sound-server backend's tests run against.
if(TARGET tesmira_test_sound)
  tesmira_add_test(sound_server_tests SOURCES ${PROJECT_SOURCE_DIR}/tests/support/TestSoundServerTest.cpp
                   LIBS tesmira_test_sound LABELS sound)
endif()
