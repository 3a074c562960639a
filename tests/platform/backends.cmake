if(TARGET tesmira_platform_backends)
  tesmira_add_test(platform_backends_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/BackendSelectionTest.cpp
                   LIBS tesmira_platform_backends)
endif()
