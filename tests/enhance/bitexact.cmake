# The library against the plain reference on four 60-second noisy-speech signals.
tesmira_add_test(enhance_bitexact_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BitExactTest.cpp
  LIBS tesmira_enhance tesmira_enhance_reference tesmira_enhance_signals tesmira_audio
  LABELS "unit;long")

# The narrower instruction-set variants of the library's kernels must give the same samples; the
# run above uses the widest the processor has.
foreach(kernels baseline avx2)
  add_test(NAME enhance_bitexact_${kernels}
           COMMAND enhance_bitexact_tests --gtest_filter=*Mono8k*:*Stereo44k1*)
  set_tests_properties(enhance_bitexact_${kernels} PROPERTIES
    LABELS "unit;long" ENVIRONMENT "TESMIRA_ENHANCE_KERNELS=${kernels};QT_QPA_PLATFORM=offscreen")
endforeach()
