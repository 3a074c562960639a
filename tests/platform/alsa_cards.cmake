# Which mixer an ALSA wave device's levels go to: the card a user-defined PCM leads to.
if(TARGET tesmira_platform_alsa)
  tesmira_add_test(platform_alsa_card_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/AlsaPcmCardTest.cpp
                   LIBS tesmira_platform_alsa tesmira_test_sound)
endif()
