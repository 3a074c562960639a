# The window joined to the desktop: the sleep rule, files from outside, the boxes that ask for attention.
tesmira_add_test(ui_desktop_link_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DesktopLinkTest.cpp
  LIBS tesmira_ui_demo_window tesmira_test_private_bus REALTIME [[^DesktopLinkTest\.]])
target_compile_definitions(ui_desktop_link_tests PRIVATE
  TESMIRA_TEST_WAV="${PROJECT_SOURCE_DIR}/tests/data/wav/pcm16_mono_16k.wav")
