if(TARGET tesmira_platform_alsa)
  tesmira_add_test(platform_alsa_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/AlsaDeviceNamingTest.cpp ${CMAKE_CURRENT_LIST_DIR}/AlsaDevicesTest.cpp
    LIBS tesmira_platform_alsa tesmira_platform_virtual tesmira_test_sound
    SOUND [[^AlsaPulseDevices\.]])
endif()
