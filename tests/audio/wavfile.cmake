# The WAV reader and writer: hand-made layouts, files written by sox (tests/data/wav, made by
# tests/data/make_wav_fixtures.sh), files read back by sox, and a writer killed mid-recording.
tesmira_add_test(audio_wavfile_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CWaveFileReaderTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/CWaveFileWriterTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/CWriteBehindTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/WavBytes.cpp
            ${CMAKE_CURRENT_LIST_DIR}/RunProgram.cpp
            ${CMAKE_CURRENT_LIST_DIR}/SpecialFiles.cpp
    LIBS tesmira_audio)
target_compile_definitions(audio_wavfile_tests PRIVATE
    TESMIRA_WAV_FIXTURES="${PROJECT_SOURCE_DIR}/tests/data/wav")
