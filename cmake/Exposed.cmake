# What a library lets its users include. Every include names its folder under src/ ("audio/CWaveBlock.h"),
# so a library's public include path is a folder of the build tree holding links to only what it
# exposes: its own folder of src/, or some headers of it where a folder holds more than one library.
# A library reaches another's headers only by linking it, and the layout table of README.md, which
# scripts/check-layers.py holds every include to, says which it may link.
#   tesmira_expose(<target> [PRIVATE] <path under src/>...)   a folder or a header, as included
function(tesmira_expose target)
  set(scope PUBLIC)
  set(paths ${ARGN})
  if(paths MATCHES "^PRIVATE;")
    set(scope PRIVATE)
    list(REMOVE_AT paths 0)
  endif()
  set(exposed ${PROJECT_BINARY_DIR}/exposed/${target})
  file(REMOVE_RECURSE ${exposed})
  foreach(path IN LISTS paths)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/src/${path})
      message(FATAL_ERROR "tesmira_expose(${target}): src/${path} does not exist")
    endif()
    get_filename_component(parent ${exposed}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${path} ${exposed}/${path} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${exposed})
endfunction()

# The headers of a folder of src/ (relative to src/), as tesmira_expose takes them.
function(tesmira_headers_of out folder)
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
  set(${out} ${headers} PARENT_SCOPE)
endfunction()
