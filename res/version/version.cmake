# The version block embedded in the program (read back by the About box).
# tesmira_embed_version_block(<target>) links the block into an executable.
add_executable(tesmira_version_block_generator ${CMAKE_CURRENT_LIST_DIR}/GenerateVersionBlock.cpp)
target_link_libraries(tesmira_version_block_generator PRIVATE tesmira_platform tesmira_warnings)

set(TESMIRA_VERSION_BLOCK_SOURCE ${CMAKE_BINARY_DIR}/generated/tesmira_version_block.cpp)
add_custom_command(
  OUTPUT ${TESMIRA_VERSION_BLOCK_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND tesmira_version_block_generator ${TESMIRA_VERSION_BLOCK_SOURCE} ${PROJECT_VERSION}
  DEPENDS tesmira_version_block_generator
  COMMENT "Generating the version block ${PROJECT_VERSION}")
add_library(tesmira_version_block OBJECT ${TESMIRA_VERSION_BLOCK_SOURCE})

function(tesmira_embed_version_block target)
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:tesmira_version_block>)
endfunction()

# The same version as text, for programs that print it (tesmira --version): TESMIRA_VERSION_TEXT.
add_library(tesmira_version_text INTERFACE)
target_compile_definitions(tesmira_version_text INTERFACE TESMIRA_VERSION_TEXT="${PROJECT_VERSION}")
