tesmira_add_test(ui_device_level_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/DeviceLevelSightTest.cpp LIBS tesmira_ui)
tesmira_add_test(ui_device_level_news_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/DeviceLevelNewsTest.cpp
  LIBS tesmira_ui_test_support)
