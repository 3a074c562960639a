tesmira_add_test(ui_slider_math_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/SliderMathTest.cpp LIBS tesmira_ui)
add_library(tesmira_ui_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/UiTestSupport.cpp)
target_link_libraries(tesmira_ui_test_support PUBLIC tesmira_ui Qt6::Test GTest::gtest PRIVATE tesmira_warnings)
tesmira_add_test(ui_main_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainWindowTest.cpp ${CMAKE_CURRENT_LIST_DIR}/QtPromptTest.cpp
          ${PROJECT_SOURCE_DIR}/tests/audio/WavBytes.cpp
  LIBS tesmira_ui_test_support)
target_include_directories(ui_main_window_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/audio)
tesmira_add_test(ui_file_command_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/FileCommandsTest.cpp
  LIBS tesmira_ui_test_support)
tesmira_add_test(ui_main_window_screenshot_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainWindowScreenshotTest.cpp
  LIBS tesmira_ui_test_support)
tesmira_add_test(ui_help_and_lifecycle_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/HelpAndLifecycleTest.cpp
  LIBS tesmira_ui_test_support)
