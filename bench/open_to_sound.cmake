# Open to the first sound of a long MP3, in the window (offscreen, virtual speakerphone) and through
# `tesmira play` (a timed program: it makes the MP3 with sox and lame and prints a table).
if(TARGET tesmira_ui AND TARGET tesmira_platform_virtual AND TARGET tesmira)
  add_executable(open_to_sound ${CMAKE_CURRENT_LIST_DIR}/OpenToSound.cpp)
  target_link_libraries(open_to_sound PRIVATE tesmira_ui tesmira_platform_virtual tesmira_warnings)
  target_compile_definitions(open_to_sound PRIVATE TESMIRA_TOOL_PATH="$<TARGET_FILE:tesmira>")
  add_dependencies(open_to_sound tesmira)
endif()
