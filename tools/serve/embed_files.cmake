# Writes OUTPUT, a C++ source defining AppScript() and StyleSheet() with
# the bytes of SCRIPT and STYLE as raw string literals.
file(READ "${SCRIPT}" script)
file(READ "${STYLE}" style)
foreach(text script style)
  string(FIND "${${text}}" ")served\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${text} holds the raw string's closing )served\"")
  endif()
endforeach()
file(WRITE "${OUTPUT}.new"
  "// Made by tools/serve/embed_files.cmake from app.js and style.css.\n"
  "#include \"tools/serve/served_files.h\"\n\n"
  "namespace karuno::serve {\n\n"
  "std::string_view AppScript() {\n    return R\"served(${script})served\";\n}\n\n"
  "std::string_view StyleSheet() {\n    return R\"served(${style})served\";\n}\n\n"
  "}  // namespace karuno::serve\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
