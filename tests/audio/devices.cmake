tesmira_add_test(audio_devices_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CWaveBlockRingTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CWaveDeviceTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CaptureBlockWaitTest.cpp ${CMAKE_CURRENT_LIST_DIR}/VirtualWrapperTest.cpp
  LIBS tesmira_audio tesmira_platform_virtual)
