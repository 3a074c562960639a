tesmira_add_test(enhance_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/LappedTransformTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NoiseEstimatorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OlvekAlgConfigurationTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OlvekAlgProcessingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SignalMeasure.cpp
  LIBS tesmira_enhance tesmira_enhance_reference)
