# Which way includes may point. The platform code serves the game and knows
# nothing of it; the game sees the platform only through its contract and
# never a backend. Only the program entries (app/main.cpp, app/web_main.cpp)
# choose a backend.
#
#   platform/**          includes nothing of app/, game/, media/, minigames/
#   app/, game/,         include of platform/ only platform.h, controls.h,
#   media/, minigames/   surface.h and file.h (reading the data files, the
#                        one service of the contract outside its interface
#                        classes)
#
# Included from tests/CMakeLists.txt, this adds two tests:
#   Layers.IncludesPointOneWay            the source tree keeps the rules
#   Layers.APlantedIncludeIsCaught        a tree that breaks both is refused
# Run as a script it does the checking:
#   cmake -DROOT=<tree> -P layers.cmake

if(CMAKE_SCRIPT_MODE_FILE)
  get_filename_component(ROOT "${ROOT}" ABSOLUTE)
  set(allowed "platform/platform.h;platform/controls.h;platform/surface.h;platform/file.h")
  set(broken)
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/platform/*.cpp ${ROOT}/platform/*.h ${ROOT}/app/*.cpp
       ${ROOT}/app/*.h ${ROOT}/game/*.cpp ${ROOT}/game/*.h ${ROOT}/media/*.cpp ${ROOT}/media/*.h
       ${ROOT}/minigames/*.cpp ${ROOT}/minigames/*.h)
  list(SORT sources)
  foreach(source IN LISTS sources)
    file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
      if(source MATCHES "^platform/")
        if(included MATCHES "^(app|game|media|minigames)/")
          list(APPEND broken "${source} includes ${included}: the platform knows nothing of the game")
        endif()
      elseif(NOT source MATCHES "^app/(main|web_main)\\.cpp$" AND included MATCHES "^platform/")
        list(FIND allowed "${included}" at)
        if(at EQUAL -1)
          list(APPEND broken "${source} includes ${included}: the game sees only platform.h, controls.h, surface.h and file.h")
        endif()
      endif()
    endforeach()
  endforeach()
  if(broken)
    list(JOIN broken "\n  " lines)
    message(FATAL_ERROR "includes against the layers:\n  ${lines}")
  endif()
  list(LENGTH sources checked)
  message(STATUS "${checked} files include only what their layer may")
  return()
endif()

add_test(NAME Layers.IncludesPointOneWay COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -P
                                                  ${CMAKE_CURRENT_LIST_FILE})
# The tree in tests/data/layers/planted breaks each rule once.
add_test(NAME Layers.APlantedIncludeIsCaught
         COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_CURRENT_SOURCE_DIR}/data/layers/planted -P ${CMAKE_CURRENT_LIST_FILE})
set_tests_properties(Layers.APlantedIncludeIsCaught PROPERTIES
  PASS_REGULAR_EXPRESSION "game/planted.cpp includes platform/qt/qt_form.h.*platform/planted.cpp includes game/modes.h")
