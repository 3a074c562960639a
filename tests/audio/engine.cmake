# The recording and playback engine: its edges, the capture and playback threads, the engine object.
tesmira_add_test(audio_engine_edges_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/EngineEdgesTest.cpp
    LIBS tesmira_audio)

if(TARGET tesmira_platform_virtual)
  tesmira_add_test(audio_engine_tests
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/EngineTestSupport.cpp
              ${CMAKE_CURRENT_LIST_DIR}/CaptureThreadTest.cpp
              ${CMAKE_CURRENT_LIST_DIR}/PlaybackThreadTest.cpp
              ${CMAKE_CURRENT_LIST_DIR}/EngineStartStopTest.cpp
              ${CMAKE_CURRENT_LIST_DIR}/CaptureWriteFailureTest.cpp
              ${CMAKE_CURRENT_LIST_DIR}/DeviceLossTest.cpp
              ${CMAKE_CURRENT_LIST_DIR}/DeviceReturnTest.cpp
              ${CMAKE_CURRENT_LIST_DIR}/WavBytes.cpp
      LIBS tesmira_audio tesmira_platform_virtual
      # Devices at the clock's pace, and the patience of a device that went away or fell silent.
      REALTIME [[^(CaptureThread\.(TenSeconds|APauseKeeps|ADeviceUnplugged)|CaptureDeviceFailure\.|.*CaptureLoss\.|DeviceReturn\.|.*CaptureSilentDevice\.|.*DeviceReturnWaitTest\.|EngineStart\.(StopWithNoThread|AWriterIsNeverDestroyed)|PlaybackRefused\.|PlaybackThread\.)]])
endif()

# The record and play commands of the tesmira tool, on virtual devices, the tests' ALSA file devices
# and a private PulseAudio null sink.
if(TARGET tesmira AND TARGET tesmira_test_sound AND TARGET tesmira_platform_virtual)
  tesmira_add_test(audio_engine_tool_tests
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/EngineToolTest.cpp
              ${CMAKE_CURRENT_LIST_DIR}/EngineTestSupport.cpp
              ${CMAKE_CURRENT_LIST_DIR}/RunProgram.cpp
      LIBS tesmira_audio tesmira_platform_virtual tesmira_test_sound
      REALTIME [[^EngineTool\.(PlaysAFileToTheEnd|CtrlCEnds)]]
      SOUND [[^EngineTool\.RecordsThePulseSinkMonitor]])
  target_compile_definitions(audio_engine_tool_tests PRIVATE TESMIRA_TOOL_PATH="$<TARGET_FILE:tesmira>")
  add_dependencies(audio_engine_tool_tests tesmira)
endif()

# Both sides of a call recorded through the sound-server backend, on private PulseAudio and PipeWire servers.
if(TARGET tesmira_platform_pulse AND TARGET tesmira_test_sound AND TARGET tesmira_platform_virtual)
  tesmira_add_test(audio_engine_far_end_tests
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/EngineFarEndTest.cpp ${CMAKE_CURRENT_LIST_DIR}/EngineTestSupport.cpp
      LIBS tesmira_audio tesmira_platform_virtual tesmira_platform_pulse tesmira_test_sound
      LABELS sound)
endif()
# The recording through the sound-server backend on private PulseAudio and PipeWire servers.
if(TARGET tesmira_platform_pulse AND TARGET tesmira_test_sound AND TARGET tesmira_platform_virtual)
  tesmira_add_test(audio_engine_pulse_tests
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/EnginePulseTest.cpp ${CMAKE_CURRENT_LIST_DIR}/EngineTestSupport.cpp
      LIBS tesmira_audio tesmira_platform_virtual tesmira_platform_pulse tesmira_test_sound
      LABELS sound)
endif()
