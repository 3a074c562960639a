tesmira_add_test(ui_device_level_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/DeviceLevelSightTest.cpp LIBS tesmira_ui)
