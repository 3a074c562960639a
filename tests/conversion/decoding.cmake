# WAV files from other programs: every form played through the tool on a virtual speaker against a
# reference decoding by sox, `info` rows, refusals, MP3 through `tesmira play`, and the decoding run
# itself (cancel, failure, the exclusive temporary).
if(TARGET tesmira AND TARGET tesmira_platform_virtual)
  tesmira_add_test(conversion_play_forms_tests
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlayDecodedFormsTest.cpp
              ${PROJECT_SOURCE_DIR}/tests/audio/WavBytes.cpp
              ${PROJECT_SOURCE_DIR}/tests/audio/RunProgram.cpp
      LIBS tesmira_audio tesmira_settings)
  target_include_directories(conversion_play_forms_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/audio)
  target_compile_definitions(conversion_play_forms_tests PRIVATE TESMIRA_TOOL_PATH="$<TARGET_FILE:tesmira>")
  add_dependencies(conversion_play_forms_tests tesmira)
endif()

tesmira_add_test(conversion_decode_run_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/WavDecodeRunTest.cpp
            ${PROJECT_SOURCE_DIR}/tests/audio/RunProgram.cpp
    LIBS tesmira_conversion)
target_include_directories(conversion_decode_run_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/audio)

# Save As of the recording as a WAV copy off the window's thread: a replaced file survives a full
# disk, a Cancel and every other failure.
tesmira_add_test(conversion_wav_copy_run_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/WavCopyRunTest.cpp
    LIBS tesmira_conversion)

# What a file is by its first bytes: the table the window's Open and `tesmira play` decide by.
tesmira_add_test(conversion_sound_file_kind_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SoundFileKindTest.cpp
    LIBS tesmira_conversion)
