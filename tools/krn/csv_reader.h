#pragma once
// CSV as RFC 4180 writes it, the form spreadsheets and web services export:
// fields separated by commas, a field in double quotes may hold commas,
// line breaks and quotes (doubled), rows end with CR LF or LF. A file
// whose lines all end with a lone CR (what old spreadsheets on the Mac
// write) is read with CR as its line end. A UTF-8 byte order mark at the
// start is dropped.

#include <string>
#include <string_view>
#include <vector>

namespace karuno::krn {

struct CsvRow {
    int line = 0;  // 1-based line of the file where the row begins
    std::vector<std::string> fields;
    // Why the row cannot be taken as it stands (a CR alone outside quotes in
    // a file of CR LF or LF lines); empty for a sound row. Such a row ends
    // at its next line end, so that the rows after it are read as they are.
    std::string problem;
};

// The rows of `text`, blank lines left out. Throws UsageError naming the
// line for a quoted field that never ends, or text after a closing quote.
std::vector<CsvRow> ReadCsv(std::string_view text);

}  // namespace karuno::krn
