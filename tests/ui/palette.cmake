# The program's pictures and the view's status on light, dark and high-contrast palettes.
tesmira_add_test(ui_palette_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/PaletteArtTest.cpp LIBS tesmira_ui_test_support)
# The window on a dark desktop with the demo speakerphone (and its screenshots).
tesmira_add_test(ui_dark_palette_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/DarkPaletteTest.cpp LIBS tesmira_ui_demo_window
  REALTIME [[^DarkPalette\.]])
