# The browser page in Chromium. The page and its engine are built once, by
# an Emscripten build of this tree in web-build/ (the fixture web_page); each
# case then opens it in Debian's Chromium. Skipped where Emscripten, node or
# Chromium is missing. The screenshots go to web-artefacts/.
set(korvalis_web_build ${CMAKE_BINARY_DIR}/web-build)
add_test(NAME web.build
         COMMAND ${PROJECT_SOURCE_DIR}/tests/web/build_page.sh ${PROJECT_SOURCE_DIR} ${korvalis_web_build})
set_tests_properties(web.build PROPERTIES FIXTURES_SETUP web_page SKIP_RETURN_CODE 77 TIMEOUT 1800)
foreach(case load game analysis)
  add_test(NAME web.${case}
           COMMAND ${PROJECT_SOURCE_DIR}/tests/web/run_page_test.sh ${case} ${PROJECT_SOURCE_DIR}
                   ${korvalis_web_build} ${CMAKE_BINARY_DIR}/web-artefacts $<TARGET_FILE:korvalis>)
  set_tests_properties(web.${case} PROPERTIES FIXTURES_REQUIRED web_page SKIP_RETURN_CODE 77 TIMEOUT 600)
endforeach()
