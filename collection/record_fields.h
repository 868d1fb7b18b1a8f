#pragma once
// A record's data-file text and the lines it is made of, both ways: the
// category's field lines, the comment lines and the end line. krn's pack
// form and the program's record dialog both go through these, so that a
// record written either way is the same bytes.
//
// The genre line (the field the category's genre words go into) is a
// text of its own kind: words joined by a separator. SplitGenreLine tells
// which of the category's words it holds and keeps every other piece, so
// that a line rebuilt from the words and those pieces loses nothing.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "collection/category_fields.h"

namespace karuno {

struct RecordParts {
    std::vector<std::string> fields;   // the category's field lines, without line ends
    std::vector<std::string> comment;  // the comment lines as they stand
    std::string endLine = "---";       // the end line: "---" and whatever follows it
    bool operator==(const RecordParts&) const = default;
};

// What keeps lines from making one record of their category.
enum class PartsFault {
    None,
    FieldCount,     // not the category's number of field lines
    LineByte,       // a NUL, 0x1A, CR or LF inside a line
    EndMarkInside,  // a field or comment line begins with "---", which ends a record
    NoEndLine,      // the end line does not begin with "---"
    TooLong,        // the record would not stay below WindowSize bytes
};

struct PartsProblem {
    PartsFault fault = PartsFault::None;
    int field = -1;         // the field line at fault (0-based), or -1
    int commentLine = -1;   // the comment line at fault (0-based), or -1
    std::size_t bytes = 0;  // TooLong: the size the record would have
};

PartsProblem CheckRecordParts(int category, const RecordParts& parts);

// The data-file text of `parts`: every field line, every comment line and
// the end line, each followed by CR LF. Check the parts first.
std::string JoinRecordParts(const RecordParts& parts);

// The parts of a record's data-file text; nothing when the text is not one
// record of the category (RecordTextProblem, collection/data_file_writer.h,
// says why). JoinRecordParts gives the same text back.
std::optional<RecordParts> SplitRecordText(int category, std::string_view text);

// A genre line as the words of its boxes: which of `words` it holds (in
// box order), its other pieces joined by the separator, and the first
// separator it uses ("・" when it has none).
struct GenreLine {
    std::vector<bool> ticked;
    std::string others;
    std::string separator;
};

// Pieces are separated by ",", "，", "、", "・" and blanks (half- and
// full-width); a piece is one of the words when it is that word's stored
// text exactly.
GenreLine SplitGenreLine(std::span<const GenreWord> words, std::string_view line);
// The line of the ticked words in box order, then `others`, joined by the
// separator.
std::string JoinGenreLine(std::span<const GenreWord> words, const GenreLine& genres);

// The field line of `category` that its genre words go into (its check
// boxes), or -1.
int GenreFieldLine(int category);

}  // namespace karuno
