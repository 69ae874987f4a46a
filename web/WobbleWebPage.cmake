# The page around a program built for the browser (web/page, web/README.md):
#
#   wobble_web_page(TARGET SITE <folder>)
#
# links TARGET the way the page expects (a plain script that uses the
# global Module the page prepares, the file system with IndexedDB and the
# calls the page makes into it, memory that grows) and puts the site
# together in <folder> after every build of the program or change to the
# page: index.html, the page's script and style, the icon, the program's
# .js, .wasm and .data, and their precompressed copies (web/make_site.py).
get_filename_component(WOBBLE_WEB_DIR "${CMAKE_CURRENT_LIST_DIR}" ABSOLUTE)
get_filename_component(WOBBLE_REPO_DIR "${WOBBLE_WEB_DIR}/.." ABSOLUTE)
find_program(WOBBLE_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

function(wobble_web_page target)
  cmake_parse_arguments(ARG "" "SITE" "" ${ARGN})
  if(NOT ARG_SITE)
    message(FATAL_ERROR "wobble_web_page(${target}): SITE <folder> is required")
  endif()
  set_target_properties(${target} PROPERTIES SUFFIX .js)
  target_link_options(${target} PRIVATE
    -sENVIRONMENT=web
    -sALLOW_MEMORY_GROWTH=1
    -sFORCE_FILESYSTEM=1
    -lidbfs.js
    -sEXPORTED_RUNTIME_METHODS=FS,addRunDependency,removeRunDependency,UTF8ToString)
  file(GLOB page_files CONFIGURE_DEPENDS ${WOBBLE_WEB_DIR}/page/*)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.site.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${WOBBLE_PYTHON3} ${WOBBLE_WEB_DIR}/make_site.py
            --module $<TARGET_FILE:${target}> --page ${WOBBLE_WEB_DIR}/page
            --icon ${WOBBLE_REPO_DIR}/assets/icons/wobble-zoo.svg --out ${ARG_SITE}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${target} ${page_files} ${WOBBLE_WEB_DIR}/make_site.py ${WOBBLE_REPO_DIR}/assets/icons/wobble-zoo.svg
    COMMENT "Putting the page together in ${ARG_SITE}")
  add_custom_target(${target}_site ALL DEPENDS ${stamp})
endfunction()
