tesmira_add_test(display_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/COscTraceTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/CWaveformBufferTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/COSCViewTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/TraceLayerTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/DirectPixelLayoutTest.cpp
    LIBS tesmira_display)
