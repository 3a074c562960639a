# The Debian package: the desktop integration files (desktop entry, icons, AppStream record, manual
# pages, copyright and changelog) and CPack's DEB generator. In a build folder configured with
# -DCMAKE_INSTALL_PREFIX=/usr, `cpack -G DEB` makes tesmira-recording_<version>_<arch>.deb;
# scripts/package.sh builds it and checks it. The programs, the manual and the demo are installed
# by their own folders (src/app, src/cli).
include(GNUInstallDirs)

set(TESMIRA_LINUX_FILES ${PROJECT_SOURCE_DIR}/res/linux)
set(TESMIRA_PACKAGE_NAME tesmira-recording)

# Where the project lives on the web. There is no public home yet: the defaults are placeholders in
# the reserved .example domain (nothing answers there, and nothing pretends to); a release sets the
# real ones. The AppStream ID follows the domain.
set(TESMIRA_HOMEPAGE "https://olvek.example/tesmira-recording/" CACHE STRING "The project's home page")
set(TESMIRA_SCREENSHOT_URL "${TESMIRA_HOMEPAGE}screenshots/main-window.png" CACHE STRING
    "Where the main window's screenshot (docs/screenshots/main-window.png) is published")
set(TESMIRA_APPSTREAM_ID "example.olvek.TesmiraRecording" CACHE STRING "The AppStream component ID")
set(TESMIRA_PACKAGE_CONTACT "Olvek <tesmira-recording@olvek.example>" CACHE STRING "The package's maintainer")
# The release of this version: its AppStream entry, the manual pages and the changelog.
set(TESMIRA_RELEASE_DATE 2026-12-14)
set(TESMIRA_RELEASE_DATE_RFC2822 "Mon, 14 Dec 2026 12:00:00 +0000")

# Named in the manual pages, as installed.
set(TESMIRA_DATA_FOLDER ${CMAKE_INSTALL_FULL_DATADIR}/${TESMIRA_PACKAGE_NAME})
set(TESMIRA_DEMO_FOLDER ${TESMIRA_DATA_FOLDER}/demo)

set(TESMIRA_LINUX_BUILD ${PROJECT_BINARY_DIR}/linux)
configure_file(${TESMIRA_LINUX_FILES}/tesmira-recording.metainfo.xml.in
               ${TESMIRA_LINUX_BUILD}/${TESMIRA_APPSTREAM_ID}.metainfo.xml @ONLY)
set(TESMIRA_COMPRESSED)
foreach(page tesmira.1 tesmira-recording.1 changelog)
  configure_file(${TESMIRA_LINUX_FILES}/${page}.in ${TESMIRA_LINUX_BUILD}/${page} @ONLY)
  add_custom_command(
    OUTPUT ${TESMIRA_LINUX_BUILD}/${page}.gz
    COMMAND ${TESMIRA_LINUX_FILES}/gzip-file.sh ${TESMIRA_LINUX_BUILD}/${page} ${TESMIRA_LINUX_BUILD}/${page}.gz
    DEPENDS ${TESMIRA_LINUX_BUILD}/${page} ${TESMIRA_LINUX_FILES}/gzip-file.sh
    COMMENT "Compressing ${page}"
    VERBATIM)
  list(APPEND TESMIRA_COMPRESSED ${TESMIRA_LINUX_BUILD}/${page}.gz)
endforeach()
add_custom_target(tesmira_linux_files ALL DEPENDS ${TESMIRA_COMPRESSED})

install(FILES ${PROJECT_SOURCE_DIR}/res/tesmira-recording.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/res/icons/program_177.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${TESMIRA_PACKAGE_NAME}.svg)
foreach(size 16 22 24 32 48 64 128 256 512)
  install(FILES ${TESMIRA_LINUX_FILES}/icons/${size}x${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${TESMIRA_PACKAGE_NAME}.png)
endforeach()
install(FILES ${TESMIRA_LINUX_BUILD}/${TESMIRA_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${TESMIRA_LINUX_BUILD}/tesmira.1.gz ${TESMIRA_LINUX_BUILD}/tesmira-recording.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TESMIRA_LINUX_FILES}/copyright ${TESMIRA_LINUX_BUILD}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${TESMIRA_PACKAGE_NAME})

# Everything the package holds, so a build folder can be packaged without building its tests first
# (cpack installs what is built; it builds nothing itself).
add_custom_target(tesmira_package_contents)
foreach(target tesmira-recording tesmira tesmira_enhance tesmira_demo tesmira_linux_files)
  if(TARGET ${target})
    add_dependencies(tesmira_package_contents ${target})
  endif()
endforeach()

# The package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${TESMIRA_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Olvek)
set(CPACK_PACKAGE_CONTACT ${TESMIRA_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "record and play speech through a USB speakerphone")
# The extended description, in lines of at most 80 characters as Debian wants them.
set(CPACK_PACKAGE_DESCRIPTION
    "Tesmira Recording Utility records speech from a USB speakerphone (or any\n"
    "capture device) into a 16 kHz mono WAV file while a scrolling waveform shows\n"
    "what is coming in, and plays WAV and MP3 files back. It saves recordings as\n"
    "WAV or MP3, sets the microphone and speaker levels through the sound card's\n"
    "mixer, and cleans speech up with noise reduction and automatic gain control.\n"
    "It works through the desktop's sound server (PipeWire or PulseAudio) or\n"
    "directly on ALSA, and comes with a demo speakerphone and the tesmira\n"
    "command-line tool.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TESMIRA_HOMEPAGE})
# The libraries (Qt 6, alsa-lib, libpulse, ...) from what the programs link, through dpkg-shlibdeps;
# the enhancement library is our own, in the program folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/${TESMIRA_PACKAGE_NAME})
# MP3 goes through the lame program, which no library link shows. libsndfile (the decoding of WAV
# files that are not plain PCM) is found by the scan as well; it is named so that the package says
# it even where the scan is off.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "lame, libsndfile1")
# The desktop's sound server, the default way to the devices (the program runs on ALSA without
# one); xdg-open opens the manual in the browser.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pipewire-pulse | pulseaudio, xdg-utils")
# A native Wayland window; the program runs through XWayland without it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
