# The mixer subsystem against virtual mixers: device and line discovery, the control wrapper, the
# record and playback set-up and the known-device resolution.
tesmira_add_test(mixer_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CAudioDeviceTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/CAudioCtrlTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/CMixerControlsTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/KnownDeviceResolutionTest.cpp
    LIBS tesmira_mixer tesmira_platform_virtual
    REALTIME [[^MixerControls\.RealWaitIsUsedWhenNoneIsInjected$]])
