# The browser build's program and the site around it, included from the top
# CMakeLists.txt when building with Emscripten (scripts/web).
#
# The program (app/web_main.cpp) links in build/web/program; the site, every
# file a host needs and nothing else, is made from it in build/web/site by
# make_site.py:
#   index.html                      the page (shell/)
#   page.js page.css                its script (the modules of shell/page/,
#                                   bundled) and style, minified by esbuild
#   sound-output.js                 the sound output's worklet
#   sw.js manifest.webmanifest      offline play and installing
#   splash.png icon*.png            the splash shown while the rest loads, icons
#   picotam.js                      the program's script, minified by esbuild
#   picotam.wasm.gz                 the program, gzipped
#   picotam.data.gz                 the pictures and sounds, one gzipped archive
# The same commit makes the same bytes.
set_target_properties(picotam PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/program)

# Asyncify: the game waits inside its own handlers, several levels deep; each
# wait unwinds to the browser and comes back (make_site.py fails the build if
# the program was linked without it). Its stack holds the locals of every
# level under way: the deepest wait the game reaches, a round's closing pause
# of rock-paper-scissors played by keys (a wait inside the stage's own wait),
# unwinds 752 bytes, and each further level of waiting about 300 more. With
# less than a wait needs, the page stops ("RuntimeError: unreachable"); 64 KiB
# leaves room for any nesting the game's rules allow, for 64 KiB of memory.
# The page fetches and instantiates the program itself
# (Module.instantiateWasm) and unpacks the pictures and sounds before it
# starts; the program reads them from the page (data_file.cpp), so it is
# linked without a file system (stdout and stderr go to the console). The
# page sets only the settings named here. The script defines picotamProgram, the
# maker of the runtime (MODULARIZE), which the page runs on its Module when
# it chooses: everything of the runtime is then local to one function, and
# make_site.py minifies it whole. Nothing is ever evaluated from a string: the page runs under
# a strict Content-Security-Policy.
set(PICOTAM_WEB_LINK_OPTIONS
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH
  -sENVIRONMENT=web
  -sMODULARIZE
  -sEXPORT_NAME=picotamProgram
  -sFILESYSTEM=0
  "-sEXPORTED_RUNTIME_METHODS=['addRunDependency','removeRunDependency']"
  "-sINCOMING_MODULE_JS_API=['instantiateWasm','preRun','print','printErr','onAbort','onRuntimeInitialized']"
  -sDYNAMIC_EXECUTION=0)
target_link_options(picotam PRIVATE ${PICOTAM_WEB_LINK_OPTIONS})

set(PICOTAM_SITE ${CMAKE_BINARY_DIR}/site)
file(GLOB PICOTAM_WEB_PAGE CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/shell/page/*.js)
set(PICOTAM_WEB_SHELL
  ${PICOTAM_WEB_PAGE}
  ${CMAKE_CURRENT_LIST_DIR}/shell/index.html
  ${CMAKE_CURRENT_LIST_DIR}/shell/page.css
  ${CMAKE_CURRENT_LIST_DIR}/shell/sound-output.js
  ${CMAKE_CURRENT_LIST_DIR}/shell/sw.js
  ${CMAKE_CURRENT_LIST_DIR}/shell/manifest.webmanifest)
file(GLOB PICOTAM_WEB_DATA CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*.bmp ${PROJECT_SOURCE_DIR}/assets/*.wav)
set(PICOTAM_WEB_PICTURES
  ${PROJECT_SOURCE_DIR}/assets/embedded/splash.bmp
  ${PROJECT_SOURCE_DIR}/assets/icons/picotam-32.png
  ${PROJECT_SOURCE_DIR}/assets/icons/web-192.png
  ${PROJECT_SOURCE_DIR}/assets/icons/web-512.png
  ${PROJECT_SOURCE_DIR}/assets/icons/web-maskable-512.png)

# Debian's Python, with its Pillow (python3-pil), whatever else is on PATH.
find_program(PICOTAM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
add_custom_command(
  OUTPUT ${PICOTAM_SITE}/index.html
  COMMAND ${PICOTAM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/make_site.py
          --version ${PROJECT_VERSION} --program $<TARGET_FILE_DIR:picotam> --shell ${CMAKE_CURRENT_LIST_DIR}/shell
          --assets ${PROJECT_SOURCE_DIR}/assets --out ${PICOTAM_SITE}
  DEPENDS picotam ${CMAKE_CURRENT_LIST_DIR}/make_site.py ${PICOTAM_WEB_SHELL} ${PICOTAM_WEB_DATA} ${PICOTAM_WEB_PICTURES}
  COMMENT "Making the site in ${PICOTAM_SITE}"
  VERBATIM)
add_custom_target(picotam_site ALL DEPENDS ${PICOTAM_SITE}/index.html)

# The hooked build, for the browser tests of recorded games alone
# (tests/web/run builds it; platform/web/test_hook.h): the same program with
# the test hook, in build/web/hook-program, and its site, whose page has the
# hook's module too, in build/web/hook-site. Not part of the site players get.
add_executable(picotam_hooked EXCLUDE_FROM_ALL app/web_main.cpp)
target_link_libraries(picotam_hooked PRIVATE picotam_game picotam_web_hooked)
target_link_options(picotam_hooked PRIVATE ${PICOTAM_WEB_LINK_OPTIONS})
set_target_properties(picotam_hooked PROPERTIES OUTPUT_NAME picotam
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/hook-program)
set(PICOTAM_HOOK_SITE ${CMAKE_BINARY_DIR}/hook-site)
add_custom_command(
  OUTPUT ${PICOTAM_HOOK_SITE}/index.html
  COMMAND ${PICOTAM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/make_site.py --hook
          --version ${PROJECT_VERSION} --program $<TARGET_FILE_DIR:picotam_hooked> --shell ${CMAKE_CURRENT_LIST_DIR}/shell
          --assets ${PROJECT_SOURCE_DIR}/assets --out ${PICOTAM_HOOK_SITE}
  DEPENDS picotam_hooked ${CMAKE_CURRENT_LIST_DIR}/make_site.py ${PICOTAM_WEB_SHELL} ${PICOTAM_WEB_DATA}
          ${PICOTAM_WEB_PICTURES}
  COMMENT "Making the hooked site in ${PICOTAM_HOOK_SITE}"
  VERBATIM)
add_custom_target(picotam_hook_site DEPENDS ${PICOTAM_HOOK_SITE}/index.html)
