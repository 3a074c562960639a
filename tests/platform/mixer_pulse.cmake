# The ALSA mixer against a private PulseAudio daemon (needs the sound harness of tests/support).
if(TARGET tesmira_test_sound AND TARGET tesmira_platform_alsa)
  tesmira_add_test(mixer_alsa_pulse_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/AlsaMixerPulseTest.cpp
                   LIBS tesmira_mixer tesmira_platform_alsa tesmira_test_sound tesmira_platform_virtual
                   LABELS sound)
endif()
