# The Debian package: `cmake --build build --target package_deb` writes build/packages/*.deb.
# Its library dependencies are computed by dpkg-shlibdeps from every program and module in it;
# only what the program starts or loads by name, which no ELF file names, is listed here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME airwaveconsole)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The AirwaveConsole developers")
set(CPACK_PACKAGE_CONTACT "The AirwaveConsole developers <maintainers@airwaveconsole.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player for internet radio, internet TV and movie trailers")
set(CPACK_PACKAGE_DESCRIPTION
    "AirwaveConsole plays internet radio stations, internet TV channels and movie\n\
trailers in one window with three tabs, each with a genre tree and a list to\n\
choose from. The desktop's media controls, media keys and playerctl drive it,\n\
and new songs are announced while it sits in the tray. The package carries the\n\
program's own service, started for the user when it is needed.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${AWC_SITE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The browser engine's helper process (libqt6webenginecore6-bin) comes with dpkg-shlibdeps's list,
# which the engine library's symbols file extends by it. Recommended: the window's substitute
# fonts; Qt's Wayland platform, loaded by name in a Wayland session (without it the program runs
# through XWayland).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, qt6-wayland")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
set(CPACK_OUTPUT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackConfig.cmake)
include(CPack)

add_custom_target(package_deb
  COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake -G DEB
  DEPENDS AirwaveConsole awc-service awc_audio_decoder awc-browser-engine awc_media_engine awc-media-probe
          awc_desktop_files
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Making the Debian package in ${CMAKE_BINARY_DIR}/packages"
  VERBATIM)
