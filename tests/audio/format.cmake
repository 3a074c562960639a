tesmira_add_test(audio_format_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/PcmFormatTest.cpp LIBS tesmira_audio)
