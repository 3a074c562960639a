# tesmira enhance and tesmira harmonic, run as a user runs them, against the library run in-process.
tesmira_add_test(cli_enhance_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/EnhanceCommandTest.cpp
            ${PROJECT_SOURCE_DIR}/tests/audio/RunProgram.cpp
    LIBS tesmira_audio tesmira_enhance tesmira_enhance_signals)
target_include_directories(cli_enhance_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/audio)
target_compile_definitions(cli_enhance_tests PRIVATE
    TESMIRA_TOOL_PATH="$<TARGET_FILE:tesmira>"
    TESMIRA_WAV_FIXTURES="${PROJECT_SOURCE_DIR}/tests/data/wav")
add_dependencies(cli_enhance_tests tesmira)
