# An MP3 that plays while the converter is still decoding it, through the real main window on virtual
# devices: sound before the converter ends, the end heard to its last sample, seeks within and past
# the decoded part, Cancel. The converter is a stand-in that holds after the first seconds.
tesmira_add_test(ui_mp3_streaming_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Mp3StreamingTest.cpp
  LIBS tesmira_ui_test_support tesmira_platform_virtual
  LABELS e2e)
