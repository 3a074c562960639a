# The window given what is not a regular file to read: in its settings at start-up and through Open.
tesmira_add_test(ui_bad_input_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BadInputFilesTest.cpp ${PROJECT_SOURCE_DIR}/tests/audio/SpecialFiles.cpp
  LIBS tesmira_ui_test_support)
target_include_directories(ui_bad_input_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/audio)
