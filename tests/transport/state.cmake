# The transport state machine against a fake window, engine and mixer; the thread-message bridge.
tesmira_add_test(transport_state_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CTransportTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ElapsedTimeTextTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/CTransportEventBridgeTest.cpp
    LIBS tesmira_transport)
