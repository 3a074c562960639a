# The tool given what is not a WAV file to read or not a regular file to replace: FIFOs, folders,
# sockets, devices, truncated files and links planted where it writes. Every run has a time limit,
# so a command that would hang fails the test instead.
tesmira_add_test(cli_bad_input_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/BadInputTest.cpp
            ${PROJECT_SOURCE_DIR}/tests/audio/RunProgram.cpp
            ${PROJECT_SOURCE_DIR}/tests/audio/SpecialFiles.cpp
            ${PROJECT_SOURCE_DIR}/tests/audio/WavBytes.cpp
    LIBS tesmira_audio)
target_include_directories(cli_bad_input_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/audio)
target_compile_definitions(cli_bad_input_tests PRIVATE TESMIRA_TOOL_PATH="$<TARGET_FILE:tesmira>")
add_dependencies(cli_bad_input_tests tesmira)
