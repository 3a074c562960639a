# `tesmira record` and `tesmira play` as a user runs them: the progress line (a pure function, and
# nothing of it off a terminal), the window's settings left untouched, and a recording whose file
# cannot be finished.
tesmira_add_test(cli_record_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecordToolTest.cpp
            ${PROJECT_SOURCE_DIR}/src/cli/ProgressLine.cpp
            ${PROJECT_SOURCE_DIR}/tests/audio/WavBytes.cpp
            ${PROJECT_SOURCE_DIR}/tests/audio/RunProgram.cpp
    LIBS tesmira_audio)
target_include_directories(cli_record_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/audio ${PROJECT_BINARY_DIR}/exposed/tesmira)
target_compile_definitions(cli_record_tests PRIVATE TESMIRA_TOOL_PATH="$<TARGET_FILE:tesmira>")
add_dependencies(cli_record_tests tesmira)
# `tesmira record --far-end` on the demo devices and on private PulseAudio and PipeWire servers.
if(TARGET tesmira_test_sound)
  tesmira_add_test(cli_record_far_end_tests
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecordFarEndToolTest.cpp
              ${PROJECT_SOURCE_DIR}/tests/audio/WavBytes.cpp
              ${PROJECT_SOURCE_DIR}/tests/audio/RunProgram.cpp
      LIBS tesmira_audio tesmira_test_sound
      LABELS sound)
  target_include_directories(cli_record_far_end_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/audio)
  target_compile_definitions(cli_record_far_end_tests PRIVATE TESMIRA_TOOL_PATH="$<TARGET_FILE:tesmira>")
  add_dependencies(cli_record_far_end_tests tesmira)
endif()
