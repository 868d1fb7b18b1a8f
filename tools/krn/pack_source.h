#pragma once
// The pack source form of records (krn-pack(5)), which pack, add and edit
// read and export --format pack and edit write: each record its field
// lines in field order, one each, then, when the record has a comment, an
// empty line and the comment lines as they are, then a line that begins
// with "---" (the last record's may be left out).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/krn/commands.h"

namespace karuno::krn {

struct SourceRecord {
    std::string source;  // file name as given
    int number = 0;      // 1-based record number within the source
    int firstLine = 0;   // 1-based line number of its first line
    std::string text;    // the record in the data file: CR LF lines and its end line
};

// Where a record came from, for a message: "FILE: record 2 (line 7)".
std::string Where(const SourceRecord& record);

// The bytes of a source without a UTF-8 byte order mark; "-" is standard input.
std::string ReadSource(const Context& context, const std::string& path);

// Every record of the source `path`, or of `bytes` named `path`, checked;
// a record that no data file can hold is refused with where it is.
void ParseSource(const Context& context, int category, const std::string& path, std::vector<SourceRecord>& records);
void ParseSourceText(const Context& context, int category, const std::string& path, const std::string& bytes,
                     std::vector<SourceRecord>& records);

// Which characters of code page 932 UTF-8 carries back to the same bytes:
// every one-byte character and every lead and trail byte pair, found once
// by converting them all there and back in one go, each on a line of its
// own. The conversion goes character by character, so a text whose every
// character is carried is carried whole.
class RoundTripTable {
public:
    RoundTripTable();
    // True only when UTF-8 surely carries the text back unchanged.
    bool Carries(std::string_view text) const;

private:
    std::vector<std::uint8_t> carried_;  // pairs by lead * 256 + trail, one-byte characters from 65536
};

// The pack source text of one record's data-file text (Shift-JIS, LF line
// ends). A record that pack could not make again byte for byte is refused
// ("record SERIAL ...").
std::string PackSource(const Context& context, const RoundTripTable& roundTrips, int category, std::string_view record,
                       const std::string& serial);

}  // namespace karuno::krn
