if(TARGET tesmira_platform_backends)
  tesmira_add_test(platform_backend_mixers_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/BackendMixersTest.cpp
                   LIBS tesmira_platform_backends)
endif()
