# Files from outside and files we write: the temporary a written file goes through, the folders made
# private, the plain words of a failure.
tesmira_add_test(platform_file_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/files/PendingFileTest.cpp ${CMAKE_CURRENT_LIST_DIR}/files/PrivateFolderTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/files/PlainReasonTest.cpp
    LIBS tesmira_platform_files)
# The virtual devices' files (scenario, mixers, a capture device's WAV source) given what is not a
# regular file.
if(TARGET tesmira_platform_virtual)
  tesmira_add_test(platform_virtual_file_tests
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/VirtualBadInputTest.cpp ${PROJECT_SOURCE_DIR}/tests/audio/SpecialFiles.cpp
      LIBS tesmira_platform_virtual)
  target_include_directories(platform_virtual_file_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/audio)
endif()
