# The window through the sound server's life (a unit plugged in late, a server that restarts or is
# gone), against a private PulseAudio and a private PipeWire.
if(TARGET tesmira_platform_backends AND TARGET tesmira_test_sound)
  tesmira_add_test(ui_sound_server_life_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SoundServerLifeTest.cpp
    LIBS tesmira_ui_test_support tesmira_platform_backends tesmira_test_sound
    LABELS "e2e;sound")
endif()
