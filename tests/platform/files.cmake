# Files from outside and files we write: the temporary a written file goes through.
tesmira_add_test(platform_file_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PendingFileTest.cpp
    LIBS tesmira_platform)
