# Speech enhancement: Google Benchmark of the library, and a side-by-side run against speexdsp's
# preprocessor and WebRTC noise suppression on the same noisy speech.
if(NOT TARGET tesmira_enhance_signals)
  add_library(tesmira_enhance_signals STATIC ${PROJECT_SOURCE_DIR}/tests/data/EnhanceSignals.cpp)
  target_include_directories(tesmira_enhance_signals PUBLIC ${PROJECT_SOURCE_DIR}/tests/data)
  target_link_libraries(tesmira_enhance_signals PRIVATE tesmira_warnings)
  set_target_properties(tesmira_enhance_signals PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
endif()

add_executable(enhance_bench ${CMAKE_CURRENT_LIST_DIR}/EnhanceBenchmark.cpp)
target_link_libraries(enhance_bench PRIVATE tesmira_enhance tesmira_enhance_signals benchmark::benchmark
                      tesmira_warnings)
set_target_properties(enhance_bench PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)

find_package(PkgConfig REQUIRED)
pkg_check_modules(TESMIRA_SPEEXDSP REQUIRED IMPORTED_TARGET speexdsp)
pkg_check_modules(TESMIRA_WEBRTC_APM REQUIRED IMPORTED_TARGET webrtc-audio-processing)
add_executable(enhance_side_by_side ${CMAKE_CURRENT_LIST_DIR}/EnhanceSideBySide.cpp)
target_link_libraries(enhance_side_by_side PRIVATE tesmira_enhance tesmira_enhance_signals
                      PkgConfig::TESMIRA_SPEEXDSP PkgConfig::TESMIRA_WEBRTC_APM tesmira_warnings)
set_target_properties(enhance_side_by_side PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
