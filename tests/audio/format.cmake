tesmira_add_test(audio_format_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PcmFormatTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SixteenBitSamplesTest.cpp
    LIBS tesmira_audio)
