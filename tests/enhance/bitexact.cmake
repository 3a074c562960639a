# The library against the plain reference on four 60-second noisy-speech signals.
tesmira_add_test(enhance_bitexact_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BitExactTest.cpp
  LIBS tesmira_enhance tesmira_enhance_reference tesmira_enhance_signals
  LABELS "unit;long")
