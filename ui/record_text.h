#pragma once
// The record view's text: one labelled line per field, an empty line, then
// the comment up to the end line. Qt-free, shared with the command-line tool.

#include <cstddef>
#include <string>

#include "collection/data_file.h"

namespace karuno {

// Reads the record's lines from `channel`, positioned at the record's first
// byte, and composes the text with CR LF line ends. A text that would not fit
// `capacity` bytes (with its NUL) is cut at a line end.
std::string ComposeRecordText(int category, TextChannel& channel,
                              std::size_t capacity = RecordBufferSize);

}  // namespace karuno
