/*
 * Turns rows of typed cells into JSON Lines or tab-separated text. The --format option picks the
 * format and a column table supplies the keys; for TSV the constructor prints them as a header, so
 * it must run before the first row. Write then joins one row's cells into a line, passing text
 * through the escaper of its format, and hands it to the context to print. Cells carry no key of
 * their own, so a caller has to give them in the order of the table it passed.
 */
#include "tools/krn/machine_rows.h"

#include <array>
#include <cstdio>
#include <ostream>

#include "text/sjis_bytes.h"
#include "tools/krn/context.h"

namespace karuno::krn {

namespace {

// CategoryHit copies these entries by index: a column added here reaches it only when its own list
// and size grow too.
constexpr std::array<ColumnDef, 6> Hit = {{
        {"file", "the data file number, 0 to 99"},
        {"slot", "the slot in the data file, 0 to 99"},
        {"serial", "the record as the list names it, FFSS, a string (\"0307\")"},
        {"year_key", "the number at the start of the year line by which the hits are ordered; null for "
                     "categories without one"},
        {"title", "the record's first line"},
        {"row", "the row as the list shows it (--width)"},
}};

// A hit of search ALL and grep ALL: its category, then the columns of a hit.
constexpr std::array<ColumnDef, 7> CategoryHit = {{
        {"category", "the category's prefix, EIGA MUS_ BOOK TAMB COOK ZATU (search ALL, grep ALL)"},
        Hit[0], Hit[1], Hit[2], Hit[3], Hit[4], Hit[5],
}};

// search ALL and grep ALL with --count: a row for each category searched.
constexpr std::array<ColumnDef, 2> CategoryCount = {{
        {"category", "the category's prefix"},
        {"count", "the number of its hits"},
}};

constexpr std::array<ColumnDef, 4> Scan = {{
        {"category", "the prefix, EIGA MUS_ BOOK TAMB COOK ZATU"},
        {"name", "the category's name (映画)"},
        {"records", "the records: the slots that hold one (every slot, 100 a data file, with --all-slots)"},
        {"files", "the number of data files"},
}};

constexpr std::array<ColumnDef, 5> Index = {{
        {"category", "the prefix"},
        {"file", "the index file's name (EIGAIDX7.KRN)"},
        {"line", "the field line it holds, from 0"},
        {"field", "that field's ASCII key (see EXPORT KEYS)"},
        {"stale", "whether the category's index files were built for another record count"},
}};

// Calls `take` with each character of `sjis`: two bytes for a lead byte
// followed by a trail byte, one byte otherwise. A lead byte without its
// trail byte is left out, as the conversion to UTF-8 leaves it out: kept in
// Shift-JIS rows, it would take the backslash of the escape after it for
// its trail byte.
template <typename Take>
void ForEachCharacter(std::string_view sjis, Take take) {
    // The step stands outside the test, so a lead byte that is left out is still passed over and
    // the scan goes on behind it.
    for (std::size_t i = 0; i < sjis.size(); i += Cp932CharacterSize(sjis, i))
        if (!IsBrokenLeadByte(sjis, i)) take(sjis.substr(i, Cp932CharacterSize(sjis, i)));
}

}  // namespace

// Without --format, or with a value other than jsonl and tsv, the result is Text; an unknown value
// is not reported here.
RowFormat RowFormatOf(const Context& context) {
    const std::string format = context.args.Value(Flag::RowFormat).value_or("text");
    return format == "jsonl" ? RowFormat::JsonLines : format == "tsv" ? RowFormat::Tsv : RowFormat::Text;
}

// These spans view constant arrays that live as long as the program, so MachineRows can keep one
// without copying it.
std::span<const ColumnDef> HitColumns() { return Hit; }
std::span<const ColumnDef> CategoryHitColumns() { return CategoryHit; }
std::span<const ColumnDef> CategoryCountColumns() { return CategoryCount; }
std::span<const ColumnDef> ScanColumns() { return Scan; }
std::span<const ColumnDef> IndexColumns() { return Index; }

std::string JsonQuoted(std::string_view sjis) {
    std::string quoted = "\"";
    ForEachCharacter(sjis, [&](std::string_view character) {
        // Unsigned, because a half-width katakana byte such as 0xB1 would be negative in a signed
        // char and pass for a control character below.
        const auto byte = static_cast<unsigned char>(character[0]);
        if (character.size() == 2) {
            quoted += character;
        } else if (byte == '"' || byte == '\\') {
            quoted += '\\';
            quoted += character;
        } else if (byte == '\n') {
            quoted += "\\n";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            quoted += escape;
        } else {
            quoted += character;
        }
    });
    return quoted + "\"";
}

std::string TsvEscaped(std::string_view sjis) {
    std::string escaped;
    // Each comparison is with the whole character, so a two-byte one ending in 0x5C never equals
    // the single backslash. Control characters other than tab, CR and LF pass unchanged.
    ForEachCharacter(sjis, [&](std::string_view character) {
        if (character == "\\") escaped += "\\\\";
        else if (character == "\t") escaped += "\\t";
        else if (character == "\r") escaped += "\\r";
        else if (character == "\n") escaped += "\\n";
        else escaped += character;
    });
    return escaped;
}

// Keeps a reference and a span, not copies: the context and the columns must outlive this object.
// A TSV listing without rows still gets its header.
MachineRows::MachineRows(const Context& context, RowFormat format, std::span<const ColumnDef> columns)
    : context_(context), format_(format), columns_(columns) {
    if (format_ != RowFormat::Tsv) return;
    for (std::size_t i = 0; i < columns_.size(); ++i) context_.io.out << (i ? "\t" : "") << columns_[i].key;
    context_.io.out << '\n';
}

// Cells pair with columns by position. Cells beyond the last column are dropped, and columns
// beyond the last cell are missing from the row.
void MachineRows::Write(const std::vector<Cell>& cells) const {
    std::string line;  // Shift-JIS until it is printed
    for (std::size_t i = 0; i < cells.size() && i < columns_.size(); ++i) {
        const Cell& cell = cells[i];
        // Stays empty for a null in TSV, which keeps the field's place: 3, null, 5 gives two tabs
        // between 3 and 5.
        std::string value;
        if (cell.kind == Cell::Kind::Number) value = std::to_string(cell.number);
        if (cell.kind == Cell::Kind::Boolean) value = cell.number != 0 ? "true" : "false";
        if (cell.kind == Cell::Kind::Null && format_ == RowFormat::JsonLines) value = "null";
        if (format_ == RowFormat::Tsv) {
            line += (i ? "\t" : "") + (cell.kind == Cell::Kind::Text ? TsvEscaped(cell.text) : value);
        } else {
            // Numbers, truth values and null go in unquoted: file 3 and slot 7 begin the row as
            // {"file":3,"slot":7.
            line += (i ? "," : "{") + JsonQuoted(columns_[i].key) + ":" +
                    (cell.kind == Cell::Kind::Text ? JsonQuoted(cell.text) : value);
        }
    }
    if (format_ == RowFormat::JsonLines) line += "}";
    context_.PrintLine(line);
}

}  // namespace karuno::krn
