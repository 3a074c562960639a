# The 64-bit WAV forms (RF64, BW64): sizes from the ds64 chunk, and hostile sizes that must not
# send the chunk walk around in circles.
tesmira_add_test(audio_rf64_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/Rf64ReaderTest.cpp ${CMAKE_CURRENT_LIST_DIR}/WavBytes.cpp
    LIBS tesmira_audio)
