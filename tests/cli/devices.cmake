# tesmira devices against virtual scenarios and the tests' ALSA configuration.
if(TARGET tesmira_test_sound)
  tesmira_add_test(cli_devices_tests
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/DevicesCommandTest.cpp ${PROJECT_SOURCE_DIR}/tests/audio/RunProgram.cpp
      LIBS tesmira_test_sound
      SOUND [[\.WithoutAChoiceTheSoundServerIsUsedWhenOneAnswers$]])
  target_include_directories(cli_devices_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/audio)
  target_compile_definitions(cli_devices_tests PRIVATE TESMIRA_TOOL_PATH="$<TARGET_FILE:tesmira>")
  add_dependencies(cli_devices_tests tesmira)
endif()
