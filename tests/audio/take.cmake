# The marker that keeps a take until the user has answered for it.
tesmira_add_test(audio_take_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CUnansweredTakeTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/WavBytes.cpp
    LIBS tesmira_audio)
