# Install rules and packaging.
#
#   cmake --install BUILD --prefix /usr     lays the game out as below
#   scripts/package                         builds the Debian package with CPack
#
#   bin/picotam                              launcher: starts the game in its data folder
#   lib/picotam/picotam                      the program
#   share/picotam/                           the pictures and sounds it reads by name
#   (with PICOTAM_DEBIAN_LAYOUT, as in the package: games/picotam,
#   lib/games/picotam/picotam, share/games/picotam/)
#   share/applications/org.picotam.Picotam.desktop
#   share/metainfo/org.picotam.Picotam.metainfo.xml
#   share/icons/hicolor/{32x32,64x64,128x128}/apps/picotam.png
#   share/man/man6/picotam.6.gz, share/doc/picotam/{copyright,changelog.Debian.gz}
include(GNUInstallDirs)

# Debian keeps games in their own folders (games/, lib/games/, share/games/);
# scripts/package turns this on for the package.
option(PICOTAM_DEBIAN_LAYOUT "Install into Debian's folders for games" OFF)
set(PICOTAM_MAINTAINER "Picotam developers <dev@picotam.org>" CACHE STRING "The package's maintainer")

set(PICOTAM_APP_ID org.picotam.Picotam)
set(PICOTAM_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)
if(PICOTAM_DEBIAN_LAYOUT)
  set(PICOTAM_LAUNCHER_DIR games)
  set(PICOTAM_PROGRAM_DIR lib/games/picotam)
  set(PICOTAM_DATA_DIR ${CMAKE_INSTALL_DATADIR}/games/picotam)
  set(PICOTAM_EXEC ${CMAKE_INSTALL_PREFIX}/games/picotam)   # /usr/games is not on every PATH (root's)
else()
  set(PICOTAM_LAUNCHER_DIR ${CMAKE_INSTALL_BINDIR})
  set(PICOTAM_PROGRAM_DIR lib/picotam)
  set(PICOTAM_DATA_DIR ${CMAKE_INSTALL_DATADIR}/picotam)
  set(PICOTAM_EXEC picotam)
endif()

install(TARGETS picotam RUNTIME DESTINATION ${PICOTAM_PROGRAM_DIR})

# The launcher finds the program and the data relative to itself, so the tree
# works under any prefix.
configure_file(${PICOTAM_PACKAGING}/picotam.in ${CMAKE_CURRENT_BINARY_DIR}/packaging/picotam @ONLY)
install(PROGRAMS ${CMAKE_CURRENT_BINARY_DIR}/packaging/picotam DESTINATION ${PICOTAM_LAUNCHER_DIR})

# The files the game reads at start-up (the embedded ones are in the program).
file(GLOB PICOTAM_DATA_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*.bmp ${PROJECT_SOURCE_DIR}/assets/*.wav)
install(FILES ${PICOTAM_DATA_FILES} DESTINATION ${PICOTAM_DATA_DIR})

configure_file(${PICOTAM_PACKAGING}/${PICOTAM_APP_ID}.desktop.in ${CMAKE_CURRENT_BINARY_DIR}/packaging/${PICOTAM_APP_ID}.desktop
               @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/${PICOTAM_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PICOTAM_PACKAGING}/${PICOTAM_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 32 64 128)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/picotam-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME picotam.png)
endforeach()

# The manual page and the changelog go in compressed, as Debian wants them.
set(PICOTAM_GZ_DIR ${CMAKE_CURRENT_BINARY_DIR}/packaging)
set(PICOTAM_GZ_FILES)
configure_file(${PICOTAM_PACKAGING}/picotam.6.in ${PICOTAM_GZ_DIR}/picotam.6 @ONLY)
configure_file(${PICOTAM_PACKAGING}/changelog.in ${PICOTAM_GZ_DIR}/changelog @ONLY)
foreach(pair "picotam.6;picotam.6.gz" "changelog;changelog.Debian.gz")
  list(GET pair 0 in)
  list(GET pair 1 out)
  add_custom_command(
    OUTPUT ${PICOTAM_GZ_DIR}/${out}
    COMMAND sh -c "gzip -9n -c '${PICOTAM_GZ_DIR}/${in}' > '${PICOTAM_GZ_DIR}/${out}'"
    DEPENDS ${PICOTAM_GZ_DIR}/${in}
    VERBATIM)
  list(APPEND PICOTAM_GZ_FILES ${PICOTAM_GZ_DIR}/${out})
endforeach()
add_custom_target(picotam_docs ALL DEPENDS ${PICOTAM_GZ_FILES})
install(FILES ${PICOTAM_GZ_DIR}/picotam.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PICOTAM_PACKAGING}/copyright ${PICOTAM_GZ_DIR}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/picotam)

# --- the Debian package ----------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME picotam)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${PICOTAM_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hammer strength tester with six mini-games")
set(CPACK_PACKAGE_DESCRIPTION "Picotam (ピコタム) is a small arcade game in one fixed window.
A column of six slots spins, a power meter runs and the hit button
strikes: the puck lights the slot it comes to rest beside. A miss costs
points; every other face opens one of six mini-games played with the
mouse: ring roulette, rock-paper-scissors, a picture reel, a plane
launch, high-low cards and a dice track.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The libraries come from the program (dpkg-shlibdeps); the menu bar and the
# error box need a font with Japanese glyphs, which no library pulls in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-vlgothic | fonts-ipafont-gothic | fonts-noto-cjk")
include(CPack)
