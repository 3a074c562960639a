tesmira_add_test(ui_version_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CAEVersionInfoTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CAboutDlgTest.cpp
  LIBS tesmira_ui)
tesmira_embed_version_block(ui_version_tests)
