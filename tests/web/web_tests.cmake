# The browser build's page (web/): its local server and folder tools, and the
# page in Debian's chromium, headless (tests/web/README.md). The page's build
# runs first as a test of its own (it needs scripts/build-web-deps' libraries
# and is skipped without them); the browser tests are skipped when the page
# or chromium is missing. None of this runs the desktop code, so a sanitizer
# tree leaves it out.
if(WOBBLE_SANITIZE)
  return()
endif()
set(WOBBLE_WEB_TEST_BUILD ${CMAKE_BINARY_DIR}/web)
add_test(NAME WebServe COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/web/serve_test.py)
add_test(NAME WebMakeSite COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/web/make_site_test.py)
add_test(NAME WebPageBuild COMMAND ${CMAKE_SOURCE_DIR}/scripts/build-web ${WOBBLE_WEB_TEST_BUILD} ${WOBBLE_ASSETS_OUT})
set_tests_properties(WebPageBuild PROPERTIES FIXTURES_SETUP web_page SKIP_RETURN_CODE 77 TIMEOUT 900
  RESOURCE_LOCK web_page_build)
# The page itself, around its own test program (web/demo).
foreach(suite Loading Screen Input Audio Storage Tabs)
  add_test(NAME WebPage${suite} COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/web/page_test.py
    --site ${WOBBLE_WEB_TEST_BUILD}/demo-site ${suite}Test)
  # A browser is a few processes; its software WebGL keeps a core busy.
  set_tests_properties(WebPage${suite} PROPERTIES FIXTURES_REQUIRED web_page SKIP_RETURN_CODE 77
    TIMEOUT 300 PROCESSORS 2 ENVIRONMENT "WOBBLE_WEB_SHOTS=${WOBBLE_WEB_TEST_BUILD}/shots")
endforeach()
# The game in the page; its scene is compared with the desktop program's.
foreach(suite Loading Input Storage Requests Windows Frames)
  add_test(NAME WebGame${suite} COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/web/game_test.py
    --site ${WOBBLE_WEB_TEST_BUILD}/site --desktop $<TARGET_FILE:wobble> Game${suite}Test)
  set_tests_properties(WebGame${suite} PROPERTIES FIXTURES_REQUIRED web_page SKIP_RETURN_CODE 77
    TIMEOUT 600 PROCESSORS 2 ENVIRONMENT "WOBBLE_WEB_SHOTS=${WOBBLE_WEB_TEST_BUILD}/shots")
endforeach()
# ./wobble web and --out build in the same tree as the page's build.
add_test(NAME WebOutFolder COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/web/game_test.py
  --site ${WOBBLE_WEB_TEST_BUILD}/site OutFolderTest)
set_tests_properties(WebOutFolder PROPERTIES FIXTURES_REQUIRED web_page SKIP_RETURN_CODE 77 TIMEOUT 900
  PROCESSORS 2 RESOURCE_LOCK web_page_build ENVIRONMENT "WOBBLE_WEB_SHOTS=${WOBBLE_WEB_TEST_BUILD}/shots")
# The codec's known-answer tests and the record rules' tests, built for the
# browser (web/CMakeLists.txt) and run under node.
add_test(NAME WebCodecAndRecordRules COMMAND /usr/bin/node --no-experimental-fetch
  ${WOBBLE_WEB_TEST_BUILD}/wobble_web_tests.js)
set_tests_properties(WebCodecAndRecordRules PROPERTIES FIXTURES_REQUIRED web_page TIMEOUT 300)
