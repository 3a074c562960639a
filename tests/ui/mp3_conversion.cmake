# The MP3 conversions while the converter works: progress dialog, Cancel, the window painting on,
# sources that are no regular files; stand-in converters are shell scripts in the install folder.
tesmira_add_test(ui_mp3_conversion_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/Mp3ConversionProgressTest.cpp
  LIBS tesmira_ui_test_support LABELS realtime)
