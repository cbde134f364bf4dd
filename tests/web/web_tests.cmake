# The browser page in Chromium, on the WebAssembly build that web.build
# makes for node (in web/): web.page_build adds the page to that build (the
# target web), once for all the page's cases, which then open it in
# Debian's Chromium. Skipped where that build, npm or Chromium is missing.
# The screenshots go to web-artefacts/.
set(korvalis_web_build ${CMAKE_BINARY_DIR}/web)
add_test(NAME web.page_build COMMAND ${PROJECT_SOURCE_DIR}/tests/web/build_page.sh ${korvalis_web_build})
set_tests_properties(web.page_build PROPERTIES FIXTURES_REQUIRED web FIXTURES_SETUP web_page
                     SKIP_RETURN_CODE 77 TIMEOUT 1800)
foreach(case load game analysis verdicts)
  add_test(NAME web.page_${case}
           COMMAND ${PROJECT_SOURCE_DIR}/tests/web/run_page_test.sh ${case} ${PROJECT_SOURCE_DIR}
                   ${korvalis_web_build} ${CMAKE_BINARY_DIR}/web-artefacts $<TARGET_FILE:korvalis>)
  set_tests_properties(web.page_${case} PROPERTIES FIXTURES_REQUIRED "web;web_page" SKIP_RETURN_CODE 77
                       TIMEOUT 600)
endforeach()
