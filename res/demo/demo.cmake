# The demo speakerphone: a virtual capture device that speaks a recording we make, a virtual playback
# device and their mixer. Built beside the program (demo/), installed beside it too.
# tesmira_add_demo(<folder>) makes <folder>/demo.json and <folder>/demo-speech.wav.
find_program(TESMIRA_ESPEAK espeak-ng)
find_program(TESMIRA_SOX sox)

function(tesmira_add_demo folder install_folder)
  if(NOT TESMIRA_ESPEAK OR NOT TESMIRA_SOX)
    message(WARNING "espeak-ng or sox missing: the demo speakerphone is not built (scripts/install-deps.sh installs them)")
    return()
  endif()
  set(speech ${folder}/demo-speech.wav)
  add_custom_command(
    OUTPUT ${speech}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/make_demo_speech.sh ${speech}
    DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/make_demo_speech.sh
    COMMENT "Speaking the demo speakerphone's recording")
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/demo.json ${folder}/demo.json COPYONLY)
  add_custom_target(tesmira_demo ALL DEPENDS ${speech})
  install(FILES ${folder}/demo.json ${speech} DESTINATION ${install_folder})
endfunction()
