# Record, Play, Pause and Stop end to end through the real main window, its buttons and its menu, on
# virtual devices and mixers with temporary settings.
tesmira_add_test(ui_transport_e2e_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TransportEndToEndTest.cpp
  LIBS tesmira_ui_test_support tesmira_platform_virtual
  LABELS e2e)
