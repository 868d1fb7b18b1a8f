/*
 * Splits CSV text into rows in one pass over its bytes, with two flags telling whether the scan is
 * inside quotes and whether the current field had them. Commas end a field, and line ends finish a
 * field and its row. Malformed quoting throws, so no partial result comes back.
 */
#include "tools/krn/csv_reader.h"

#include "tools/krn/args.h"

namespace karuno::krn {

namespace {
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
}  // namespace

std::vector<CsvRow> ReadCsv(std::string_view text) {
    if (text.starts_with(Utf8Bom)) text.remove_prefix(Utf8Bom.size());
    std::vector<CsvRow> rows;
    CsvRow row;
    std::string field;
    int line = 1;
    row.line = 1;
    bool quoted = false;      // inside a quoted field
    bool wasQuoted = false;   // the field had quotes, so it is a field even when empty
    const auto endField = [&] {
        row.fields.push_back(std::move(field));
        // A moved-from string has an unspecified value, so it is cleared before the next field
        // grows in it.
        field.clear();
        wasQuoted = false;
    };
    const auto endRow = [&] {
        endField();
        // A blank line is no row.
        if (!(row.fields.size() == 1 && row.fields[0].empty())) rows.push_back(std::move(row));
        row = CsvRow{};
        row.line = line;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n') ++line;
                field += c;
            }
            continue;
        }
        // Only a quote at the very start opens a quoted field; in ab"c it is kept as an ordinary
        // character.
        if (c == '"' && field.empty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == ',') {
            endField();
        } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            if (c == '\r') ++i;
            // Counted before endRow, which stamps the next row with this number.
            ++line;
            endRow();
        } else if (wasQuoted) {
            throw UsageError{"line " + std::to_string(line) + ": text after the closing quote of a field"};
        } else {
            field += c;
        }
    }
    if (quoted) throw UsageError{"line " + std::to_string(row.line) + ": a quoted field is never closed"};
    // A last row may lack its line end: "a," still gives two fields, the second empty.
    if (!field.empty() || wasQuoted || !row.fields.empty()) endRow();
    return rows;
}

}  // namespace karuno::krn
