#include "tools/krn/csv_reader.h"

#include "tools/krn/args.h"

namespace karuno::krn {

namespace {
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

// Whether the lines of `text` end with a lone CR: it holds a CR and no LF.
bool EndsLinesWithCr(std::string_view text) {
    return text.find('\r') != std::string_view::npos && text.find('\n') == std::string_view::npos;
}
}  // namespace

std::vector<CsvRow> ReadCsv(std::string_view text) {
    if (text.starts_with(Utf8Bom)) text.remove_prefix(Utf8Bom.size());
    const char lineEnd = EndsLinesWithCr(text) ? '\r' : '\n';
    std::vector<CsvRow> rows;
    CsvRow row;
    std::string field;
    int line = 1;
    row.line = 1;
    bool quoted = false;      // inside a quoted field
    bool wasQuoted = false;   // the field had quotes, so it is a field even when empty
    const auto endField = [&] {
        row.fields.push_back(std::move(field));
        field.clear();
        wasQuoted = false;
    };
    const auto endRow = [&] {
        endField();
        // A blank line is no row.
        if (!(row.fields.size() == 1 && row.fields[0].empty() && row.problem.empty())) rows.push_back(std::move(row));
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
                if (c == lineEnd) ++line;
                field += c;
            }
            continue;
        }
        if (c == '"' && field.empty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == ',') {
            endField();
        } else if (c == lineEnd || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            if (c == '\r' && lineEnd == '\n') ++i;
            ++line;
            endRow();
        } else if (c == '\r') {
            // A CR alone in a file of LF lines: a line break no quotes allow,
            // which a reader might take for the row's end or for a break in
            // the field. The row is refused rather than guessed at.
            if (row.problem.empty())
                row.problem = "a CR alone outside quotes (a line break inside a field must be quoted)";
            field += c;
        } else if (wasQuoted) {
            throw UsageError{"line " + std::to_string(line) + ": text after the closing quote of a field"};
        } else {
            field += c;
        }
    }
    if (quoted) throw UsageError{"line " + std::to_string(row.line) + ": a quoted field is never closed"};
    if (!field.empty() || wasQuoted || !row.fields.empty() || !row.problem.empty()) endRow();
    return rows;
}

}  // namespace karuno::krn
