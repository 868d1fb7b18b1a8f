# The web view of krn serve: its escaping, pages and token without HTTP,
# then krn serve as a process over HTTP, and in a real browser.
karuno_add_test(NAME serve_test
  SOURCES serve/html_test.cpp serve/site_test.cpp serve/access_token_test.cpp
  LIBS karuno_serve
)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
# krn serve as a process on a loopback port: methods, headers, the hits of
# krn grep, the token, slow clients, the port in use, SIGTERM.
add_test(NAME serve_http_test
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/serve/serve_http_test.py
          $<TARGET_FILE:krn> $<TARGET_FILE:karuno-gen>)
set_tests_properties(serve_http_test PROPERTIES TIMEOUT 120)

# The pages in headless Chromium through chromedriver (Debian's chromium and
# chromium-driver, which scripts/install-deps.sh --tests installs).
find_program(KARUNO_CHROMIUM NAMES chromium chromium-browser)
find_program(KARUNO_CHROMEDRIVER NAMES chromedriver)
if(KARUNO_CHROMIUM AND KARUNO_CHROMEDRIVER)
  add_test(NAME serve_browser_test
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/serve/browser_test.py
            $<TARGET_FILE:krn> $<TARGET_FILE:karuno-gen>)
  set_tests_properties(serve_browser_test PROPERTIES TIMEOUT 120
    ENVIRONMENT "CHROMIUM=${KARUNO_CHROMIUM};CHROMEDRIVER=${KARUNO_CHROMEDRIVER}")
else()
  message(WARNING "chromium or chromedriver not found: serve_browser_test is left out "
                  "(scripts/install-deps.sh --tests installs them)")
endif()
