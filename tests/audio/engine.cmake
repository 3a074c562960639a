# The recording and playback engine: its edges, the capture and playback threads, the engine object.
tesmira_add_test(audio_engine_edges_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/EngineEdgesTest.cpp
    LIBS tesmira_audio)
