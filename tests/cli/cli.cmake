# The tesmira tool: the built binary run as a user runs it (output and exit statuses), and the
# command line's parsing checked in-process with a recording command.
tesmira_add_test(cli_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ToolBinaryTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ToolRunnerTest.cpp
            ${PROJECT_SOURCE_DIR}/src/cli/ToolRunner.cpp
            ${PROJECT_SOURCE_DIR}/src/cli/CCommandTable.cpp
            ${PROJECT_SOURCE_DIR}/src/cli/CommandWords.cpp
            ${PROJECT_SOURCE_DIR}/src/cli/TransportOptions.cpp
            ${PROJECT_SOURCE_DIR}/tests/audio/WavBytes.cpp
            ${PROJECT_SOURCE_DIR}/tests/audio/RunProgram.cpp
    LIBS tesmira_audio tesmira_platform_backends tesmira_demo_option tesmira_version_text
    REALTIME [[^ToolBinaryTest\.DemoSpeakerphone]])
target_include_directories(cli_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/audio ${PROJECT_BINARY_DIR}/exposed/tesmira)
target_compile_definitions(cli_tests PRIVATE
    TESMIRA_TOOL_PATH="$<TARGET_FILE:tesmira>"
    TESMIRA_WAV_FIXTURES="${PROJECT_SOURCE_DIR}/tests/data/wav")
add_dependencies(cli_tests tesmira)
