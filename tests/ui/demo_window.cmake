# The main window as a user meets it with the demo speakerphone (--audio virtual:demo): stray keys
# during a recording, the Pause button's state, Settings OK with a device that is not connected.
add_library(tesmira_ui_demo_window STATIC ${CMAKE_CURRENT_LIST_DIR}/DemoWindow.cpp)
target_link_libraries(tesmira_ui_demo_window
  PUBLIC tesmira_ui_test_support tesmira_app tesmira_platform_backends tesmira_test_support
  PRIVATE tesmira_warnings)
target_compile_definitions(tesmira_ui_demo_window PRIVATE
  TESMIRA_DEMO_SCENARIO="${CMAKE_BINARY_DIR}/src/app/demo/demo.json")
if(TARGET tesmira_demo)
  add_dependencies(tesmira_ui_demo_window tesmira_demo)
endif()
tesmira_add_test(ui_demo_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WindowKeysTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PauseButtonTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SettingsOkTest.cpp
  LIBS tesmira_ui_demo_window
  REALTIME [[^(WindowKeysDuringRecording|PauseButton|SettingsOk)\.]])
