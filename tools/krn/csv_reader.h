#pragma once
// CSV as RFC 4180 writes it, the form spreadsheets and web services export:
// fields separated by commas, a field in double quotes may hold commas,
// line breaks and quotes (doubled), rows end with CR LF or LF. A UTF-8
// byte order mark at the start is dropped.

#include <string>
#include <string_view>
#include <vector>

namespace karuno::krn {

struct CsvRow {
    int line = 0;  // 1-based line of the file where the row begins
    std::vector<std::string> fields;
};

// The rows of `text`, blank lines left out. Throws UsageError naming the
// line for a quoted field that never ends, or text after a closing quote.
std::vector<CsvRow> ReadCsv(std::string_view text);

}  // namespace karuno::krn
