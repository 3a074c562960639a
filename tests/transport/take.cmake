# The take kept until the user answers for it: the close during a recording, Record over an
# unanswered take, the offer at start.
tesmira_add_test(transport_take_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CTransportTakeTest.cpp
    LIBS tesmira_transport)
