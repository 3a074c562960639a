# The block queue every wave-device backend shares, with a backend of the tests' own.
tesmira_add_test(platform_block_queue_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/BlockQueueArrivalTest.cpp
                 LIBS tesmira_platform
                 REALTIME [[^BlockQueueArrival\.ADeviceGone]])
