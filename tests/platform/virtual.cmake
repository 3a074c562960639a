tesmira_add_test(platform_virtual_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/VirtualDevicesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/VirtualScenarioFileTest.cpp
  LIBS tesmira_platform_virtual
  REALTIME [[^VirtualDevices\.(StopReturnsThePartlyFilledBlock|CaptureSignalsItsEventOncePerTwoBlocks|RealTime|ResetDropsPlaybackStillQueued|UnpluggingByHand)]])
