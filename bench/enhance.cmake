# Speech enhancement: Google Benchmark of the library, and a side-by-side run against speexdsp's
# preprocessor and WebRTC noise suppression on the same noisy speech.
if(NOT TARGET tesmira_enhance_signals)
  add_library(tesmira_enhance_signals STATIC ${PROJECT_SOURCE_DIR}/tests/data/EnhanceSignals.cpp)
  target_include_directories(tesmira_enhance_signals PUBLIC ${PROJECT_SOURCE_DIR}/tests/data)
  target_link_libraries(tesmira_enhance_signals PRIVATE tesmira_warnings)
  set_target_properties(tesmira_enhance_signals PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
endif()

add_executable(enhance_bench ${CMAKE_CURRENT_LIST_DIR}/EnhanceBenchmark.cpp)
target_link_libraries(enhance_bench PRIVATE tesmira_enhance tesmira_enhance_signals tesmira_audio benchmark::benchmark
                      tesmira_warnings)
set_target_properties(enhance_bench PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)

find_package(PkgConfig REQUIRED)
pkg_check_modules(TESMIRA_SPEEXDSP REQUIRED IMPORTED_TARGET speexdsp)
pkg_check_modules(TESMIRA_WEBRTC_APM REQUIRED IMPORTED_TARGET webrtc-audio-processing)
add_executable(enhance_side_by_side ${CMAKE_CURRENT_LIST_DIR}/EnhanceSideBySide.cpp)
target_link_libraries(enhance_side_by_side PRIVATE tesmira_enhance tesmira_enhance_signals
                      PkgConfig::TESMIRA_SPEEXDSP PkgConfig::TESMIRA_WEBRTC_APM tesmira_warnings)
set_target_properties(enhance_side_by_side PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)

# Whole processes side by side: the tesmira tool's enhance command per kernel set against a small
# program doing the same job with speexdsp (speex_enhance_tool), each measured by its rusage.
add_executable(speex_enhance_tool ${CMAKE_CURRENT_LIST_DIR}/SpeexEnhanceTool.cpp)
target_link_libraries(speex_enhance_tool PRIVATE PkgConfig::TESMIRA_SPEEXDSP tesmira_warnings)
set_target_properties(speex_enhance_tool PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
if(TARGET tesmira)
  add_executable(enhance_whole_process ${CMAKE_CURRENT_LIST_DIR}/EnhanceWholeProcess.cpp)
  target_link_libraries(enhance_whole_process PRIVATE tesmira_enhance tesmira_enhance_signals tesmira_warnings)
  target_compile_definitions(enhance_whole_process PRIVATE TESMIRA_TOOL_PATH="$<TARGET_FILE:tesmira>"
                             SPEEX_TOOL_PATH="$<TARGET_FILE:speex_enhance_tool>")
  add_dependencies(enhance_whole_process tesmira speex_enhance_tool)
  set_target_properties(enhance_whole_process PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
endif()
