# The web view of krn serve: its escaping, pages and token without HTTP,
# then krn serve as a process over HTTP, and in a real browser.
karuno_add_test(NAME serve_test
  SOURCES serve/html_test.cpp serve/site_test.cpp serve/access_token_test.cpp
  LIBS karuno_serve
)
