# The core is plain C++: the game (picotam_game), the headless backend
# (picotam_headless) and the platform code under both (picotam_platform) link
# neither Qt nor SDL, and so the headless test program loads neither. Only the
# real backend (picotam_qt) uses them, Qt for the window and SDL for the audio
# device.
#
# Included from tests/CMakeLists.txt, this adds two tests:
#   CoreLibraries.LinkNoToolkit     what CMake links those three libraries
#                                   with, all the way down
#   HeadlessProgram.LinksNoToolkit  the shared libraries picotam_tests loads,
#                                   as ldd lists them
# Run as a script it does the checking:
#   cmake -DLINKED=<toolkit items found, comma-separated> -P toolkit_free.cmake
#   cmake -DPROGRAM=<program> -P toolkit_free.cmake

set(picotam_toolkit_pattern "(^|[/:])(lib)?(Qt[0-9]*|SDL[0-9]*)([:._-]|$)")

if(CMAKE_SCRIPT_MODE_FILE)
  if(DEFINED LINKED)
    if(NOT LINKED STREQUAL "")
      message(FATAL_ERROR "the core links a toolkit: ${LINKED}")
    endif()
    message(STATUS "picotam_platform, picotam_headless and picotam_game link no Qt and no SDL")
  endif()
  if(DEFINED PROGRAM)
    find_program(picotam_ldd ldd)
    if(NOT picotam_ldd)
      message(FATAL_ERROR "ldd is missing: cannot list what ${PROGRAM} loads")
    endif()
    execute_process(COMMAND ${picotam_ldd} ${PROGRAM} OUTPUT_VARIABLE loads ERROR_VARIABLE problem
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "ldd ${PROGRAM} failed (${status}): ${problem}")
    endif()
    string(REPLACE "\n" ";" lines "${loads}")
    set(toolkit)
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      if(line MATCHES "^lib(Qt|SDL)")
        list(APPEND toolkit "${line}")
      endif()
    endforeach()
    if(toolkit)
      list(JOIN toolkit "\n  " toolkit)
      message(FATAL_ERROR "${PROGRAM} loads a toolkit:\n  ${toolkit}")
    endif()
    message(STATUS "${PROGRAM} loads no Qt and no SDL")
  endif()
  return()
endif()

# Everything a target links with, through the targets it links with.
function(picotam_link_closure out)
  set(seen)
  set(todo ${ARGN})
  while(todo)
    list(POP_FRONT todo item)
    # $<LINK_ONLY:x> links x all the same.
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${item}")
    if(TARGET "${item}")
      foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
        get_target_property(libraries "${item}" ${property})
        if(libraries)
          list(APPEND todo ${libraries})
        endif()
      endforeach()
    endif()
  endwhile()
  set(${out} "${seen}" PARENT_SCOPE)
endfunction()

picotam_link_closure(picotam_core_links picotam_platform picotam_headless picotam_game)
set(picotam_core_toolkit)
foreach(item IN LISTS picotam_core_links)
  if(item MATCHES "${picotam_toolkit_pattern}")
    # Without the marks of generator expressions, which a test's command
    # line would evaluate.
    string(REGEX REPLACE "[$<>;,]" " " item "${item}")
    list(APPEND picotam_core_toolkit "${item}")
  endif()
endforeach()
list(JOIN picotam_core_toolkit ", " picotam_core_toolkit)

add_test(NAME CoreLibraries.LinkNoToolkit
         COMMAND ${CMAKE_COMMAND} "-DLINKED=${picotam_core_toolkit}" -P ${CMAKE_CURRENT_LIST_FILE})
add_test(NAME HeadlessProgram.LinksNoToolkit
         COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:picotam_tests> -P ${CMAKE_CURRENT_LIST_FILE})
