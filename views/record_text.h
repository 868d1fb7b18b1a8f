#pragma once
// The record view's text: one labelled line per field, an empty line, then
// the comment up to the end line. Qt-free, shared with the command-line tool.

#include <cstddef>
#include <string>
#include <vector>

#include "collection/data_file.h"

namespace karuno {

// A record taken apart as the view reads it: its field lines without their
// line ends and the comment lines before the end line.
struct RecordLines {
    std::vector<std::string> fields;   // fieldCount lines, empty ones for a short record
    std::vector<std::string> comment;
};

// Reads the record at the position of `channel`. Field lines are read as the
// view reads them (at most 998 bytes, the 映画 country line 98); comment lines
// whole, until their bytes would pass `commentLimit`.
RecordLines ReadRecordLines(int category, TextChannel& channel,
                            std::size_t commentLimit = RecordBufferSize);

// Reads the record's lines from `channel`, positioned at the record's first
// byte, and composes the text with CR LF line ends. A text that would not fit
// `capacity` bytes (with its NUL) is cut at a line end.
std::string ComposeRecordText(int category, TextChannel& channel,
                              std::size_t capacity = RecordBufferSize);

}  // namespace karuno
