tesmira_add_test(enhance_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/LappedTransformTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NoiseEstimatorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OlvekAlgConfigurationTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OlvekAlgProcessingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SignalMeasure.cpp
  LIBS tesmira_enhance tesmira_enhance_reference)

# The narrower kernel sets against the plain transcription at every band count (the run above uses
# the widest set the processor has).
foreach(kernels baseline avx2)
  add_test(NAME enhance_tests_${kernels}
           COMMAND enhance_tests --gtest_filter=*PlainTranscription*:*FftOrder*:*SampleRounding*)
  set_tests_properties(enhance_tests_${kernels} PROPERTIES
    LABELS "unit" ENVIRONMENT "TESMIRA_ENHANCE_KERNELS=${kernels};QT_QPA_PLATFORM=offscreen")
endforeach()
