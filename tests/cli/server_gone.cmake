# tesmira record when the sound server goes away, against both private servers.
if(TARGET tesmira_test_sound)
  tesmira_add_test(cli_server_gone_tests
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/ServerGoneToolTest.cpp ${PROJECT_SOURCE_DIR}/tests/audio/RunProgram.cpp
      LIBS tesmira_test_sound
      LABELS sound)
  target_include_directories(cli_server_gone_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/audio)
  target_compile_definitions(cli_server_gone_tests PRIVATE TESMIRA_TOOL_PATH="$<TARGET_FILE:tesmira>")
  add_dependencies(cli_server_gone_tests tesmira)
endif()
