# The program's pictures and the view's status on light, dark and high-contrast palettes.
tesmira_add_test(ui_palette_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/PaletteArtTest.cpp LIBS tesmira_ui_test_support)
