# The window by keyboard alone: mnemonics, standard keys, Quit, the transport's keys and the focus.
tesmira_add_test(ui_keyboard_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/KeyboardAccessTest.cpp
  LIBS tesmira_ui_demo_window REALTIME [[^KeyboardTransport\.]])
