# Install rules.
#
#   cmake --install BUILD --prefix PREFIX   lays the game out under PREFIX as below
#   scripts/package                         builds the Debian package (debian/, dpkg-buildpackage)
#
#   bin/picotam                              launcher: starts the game in its data folder
#   lib/picotam/picotam                      the program
#   share/picotam/                           the pictures and sounds it reads by name
#   (with PICOTAM_DEBIAN_LAYOUT, as in the package: games/picotam,
#   lib/games/picotam/picotam, share/games/picotam/)
#   share/applications/org.picotam.Picotam.desktop
#   share/metainfo/org.picotam.Picotam.metainfo.xml
#   share/icons/hicolor/NxN/apps/org.picotam.Picotam.png   N = 32 48 64 128 256
#   share/man/man6/picotam.6
#   share/doc/picotam/copyright              (in the package, debhelper puts it
#                                            there with the changelog)
include(GNUInstallDirs)

# Debian keeps games in their own folders (games/, lib/games/, share/games/);
# debian/rules turns this on for the package.
option(PICOTAM_DEBIAN_LAYOUT "Install into Debian's folders for games" OFF)
# Where docs/pictures/ can be seen on the web, for the screenshots in the
# AppStream data; left empty, the data has no screenshots.
set(PICOTAM_SCREENSHOT_BASE_URL "" CACHE STRING "Public address of docs/pictures/ for the AppStream screenshots (empty: none)")

# PICOTAM_APP_ID and PICOTAM_ICON_SIZES come from the top CMakeLists.txt.
set(PICOTAM_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)
set(PICOTAM_PACKAGING_OUT ${CMAKE_CURRENT_BINARY_DIR}/packaging)
if(PICOTAM_DEBIAN_LAYOUT)
  set(PICOTAM_LAUNCHER_DIR games)
  set(PICOTAM_PROGRAM_DIR lib/games/picotam)
  set(PICOTAM_DATA_DIR ${CMAKE_INSTALL_DATADIR}/games/picotam)
else()
  set(PICOTAM_LAUNCHER_DIR ${CMAKE_INSTALL_BINDIR})
  set(PICOTAM_PROGRAM_DIR lib/picotam)
  set(PICOTAM_DATA_DIR ${CMAKE_INSTALL_DATADIR}/picotam)
endif()

install(TARGETS picotam RUNTIME DESTINATION ${PICOTAM_PROGRAM_DIR})

# The launcher finds the program and the data relative to itself, so the tree
# works under any prefix.
configure_file(${PICOTAM_PACKAGING}/picotam.in ${PICOTAM_PACKAGING_OUT}/picotam @ONLY)
install(PROGRAMS ${PICOTAM_PACKAGING_OUT}/picotam DESTINATION ${PICOTAM_LAUNCHER_DIR})

# The files the game reads at start-up (the embedded ones are in the program).
file(GLOB PICOTAM_DATA_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*.bmp ${PROJECT_SOURCE_DIR}/assets/*.wav)
install(FILES ${PICOTAM_DATA_FILES} DESTINATION ${PICOTAM_DATA_DIR})

# The desktop entry and the manual page name installed paths, so they are
# filled in when they are installed, from the prefix given then
# (cmake --install BUILD --prefix PREFIX), not the one configured.
install(CODE "set(PICOTAM_VERSION \"${PROJECT_VERSION}\")
set(PICOTAM_LAUNCHER_DIR \"${PICOTAM_LAUNCHER_DIR}\")
set(PICOTAM_PROGRAM_DIR \"${PICOTAM_PROGRAM_DIR}\")
set(PICOTAM_DATA_DIR \"${PICOTAM_DATA_DIR}\")
set(picotam_templates \"${PICOTAM_PACKAGING}/${PICOTAM_APP_ID}.desktop.in;${PICOTAM_PACKAGING}/picotam.6.in\")
set(picotam_outputs \"${PICOTAM_PACKAGING_OUT}/installed/${PICOTAM_APP_ID}.desktop;${PICOTAM_PACKAGING_OUT}/installed/picotam.6\")
set(picotam_destinations \"${CMAKE_INSTALL_DATADIR}/applications;${CMAKE_INSTALL_MANDIR}/man6\")")
install(CODE [[
get_filename_component(PICOTAM_PREFIX "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
# The desktop starts the launcher by its full path: /usr/games is not on
# every PATH (root's), nor is a prefix in the home folder.
set(PICOTAM_EXEC "${PICOTAM_PREFIX}/${PICOTAM_LAUNCHER_DIR}/picotam")
foreach(i RANGE 1)
  list(GET picotam_templates ${i} template)
  list(GET picotam_outputs ${i} output)
  list(GET picotam_destinations ${i} destination)
  configure_file("${template}" "${output}" @ONLY)
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${destination}" TYPE FILE FILES "${output}")
endforeach()
]])

# AppStream data, with screenshots only where the pictures can be fetched.
set(PICOTAM_METAINFO_SCREENSHOTS "")
if(PICOTAM_SCREENSHOT_BASE_URL)
  string(REGEX REPLACE "/+$" "" base "${PICOTAM_SCREENSHOT_BASE_URL}")
  string(REPLACE "&" "&amp;" base "${base}")
  string(REPLACE "<" "&lt;" base "${base}")
  set(caption_board "The hammer board at start-up")
  set(caption_power-meter "The meter runs and the hit button waits")
  set(caption_lit-slot "A strike at power 3 has lit slot 4")
  set(caption_ring-roulette "Ring roulette")
  set(caption_janken "Rock-paper-scissors")
  set(caption_picture-reel "The picture reel")
  set(caption_plane-launch "The plane launch")
  set(caption_high-low "High-low cards")
  set(caption_dice-track "The dice track")
  file(GLOB found CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/docs/pictures ${PROJECT_SOURCE_DIR}/docs/pictures/*.png)
  list(SORT found)
  # The board at start-up first (software centres show the first one large),
  # then the stages in the order of their faces, then any other picture.
  set(shots)
  foreach(stem board power-meter lit-slot ring-roulette janken picture-reel plane-launch high-low dice-track)
    if("${stem}.png" IN_LIST found)
      list(APPEND shots ${stem}.png)
      list(REMOVE_ITEM found ${stem}.png)
    endif()
  endforeach()
  list(APPEND shots ${found})
  set(type default)
  string(APPEND PICOTAM_METAINFO_SCREENSHOTS "  <screenshots>\n")
  foreach(shot IN LISTS shots)
    string(REGEX REPLACE "\\.png$" "" stem "${shot}")
    if(DEFINED caption_${stem})
      set(caption "${caption_${stem}}")
    else()
      string(REPLACE "-" " " caption "${stem}")
    endif()
    string(APPEND PICOTAM_METAINFO_SCREENSHOTS
           "    <screenshot type=\"${type}\">\n"
           "      <caption>${caption}</caption>\n"
           "      <image>${base}/${shot}</image>\n"
           "    </screenshot>\n")
    set(type extra)
  endforeach()
  string(APPEND PICOTAM_METAINFO_SCREENSHOTS "  </screenshots>\n")
endif()
configure_file(${PICOTAM_PACKAGING}/${PICOTAM_APP_ID}.metainfo.xml.in
               ${PICOTAM_PACKAGING_OUT}/${PICOTAM_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PICOTAM_PACKAGING_OUT}/${PICOTAM_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

foreach(size IN LISTS PICOTAM_ICON_SIZES)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/picotam-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${PICOTAM_APP_ID}.png)
endforeach()

# Debian's package gets its copyright and changelog from debian/ (debhelper
# installs and compresses them with the manual page); elsewhere the copyright
# goes beside the game.
if(NOT PICOTAM_DEBIAN_LAYOUT)
  install(FILES ${PICOTAM_PACKAGING}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/picotam)
endif()
