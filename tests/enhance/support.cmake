# Test-only pieces of the enhancement tests: the plain reference transcription of the algorithm and
# the deterministic noisy-speech generator (shared with the benchmarks and the WAV fixture tool).
# Both are compiled in strict IEEE double, like the library.
add_library(tesmira_enhance_reference STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ReferenceLappedTransform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReferenceNoiseEstimator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReferenceOlvekAlg.cpp)
target_include_directories(tesmira_enhance_reference PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_options(tesmira_enhance_reference PRIVATE -ffp-contract=off -fno-fast-math)
target_link_libraries(tesmira_enhance_reference PRIVATE tesmira_warnings)

if(NOT TARGET tesmira_enhance_signals)
  add_library(tesmira_enhance_signals STATIC ${PROJECT_SOURCE_DIR}/tests/data/EnhanceSignals.cpp)
  target_include_directories(tesmira_enhance_signals PUBLIC ${PROJECT_SOURCE_DIR}/tests/data)
  target_link_libraries(tesmira_enhance_signals PRIVATE tesmira_warnings)
endif()

# Writes the generated signals as WAV files (for trying the command-line tool by hand and for the
# command-line tests).
add_executable(tesmira_make_enhance_signals ${PROJECT_SOURCE_DIR}/tests/data/make_enhance_signals.cpp)
target_link_libraries(tesmira_make_enhance_signals PRIVATE tesmira_enhance_signals tesmira_warnings)
set_target_properties(tesmira_enhance_reference tesmira_enhance_signals tesmira_make_enhance_signals
  PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
