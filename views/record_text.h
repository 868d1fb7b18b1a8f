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

// Where one line of the record stands in the composed text: a field line
// after its label (the line joined to it after the joiner), or a comment
// line. Empty lines have none.
struct RecordPiece {
    std::size_t at = 0;
    std::size_t length = 0;
    int fieldLine = -1;  // the record's field line, -1 for a comment line
};

// Reads the record's lines from `channel`, positioned at the record's first
// byte, and composes the text with CR LF line ends. A text that would not fit
// `capacity` bytes (with its NUL) is cut at a line end. With `pieces`, adds
// where each line of the record shown stands in the text, in text order.
std::string ComposeRecordText(int category, TextChannel& channel,
                              std::size_t capacity = RecordBufferSize,
                              std::vector<RecordPiece>* pieces = nullptr);

// The same for a record already taken apart (at least the category's
// field lines).
std::string ComposeRecordText(int category, const RecordLines& record, std::size_t capacity = RecordBufferSize,
                              std::vector<RecordPiece>* pieces = nullptr);

}  // namespace karuno
