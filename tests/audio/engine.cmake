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
      LIBS tesmira_audio tesmira_platform_virtual)
endif()
