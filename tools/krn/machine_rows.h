#pragma once
// Rows for other programs: JSON Lines (one object a line) or tab-separated
// columns under a header line, with ASCII keys. Texts are escaped while they
// are still Shift-JIS, character by character, and only then converted for
// printing: a second byte 0x5C (ソ is 0x83 0x5C) is never taken for a
// backslash. A lead byte without its trail byte (a line cut inside a
// character) is left out in both encodings, as the conversion to UTF-8
// leaves it out, so that every row parses whatever bytes its fields hold.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace karuno::krn {

struct Context;

enum class RowFormat { Text, JsonLines, Tsv };

// --format of list, search, grep, scan and index status.
RowFormat RowFormatOf(const Context& context);

struct ColumnDef {
    std::string_view key;
    std::string_view doc;
};

// The columns of a hit (list, search, grep), of scan and of index status.
std::span<const ColumnDef> HitColumns();
// A hit of search ALL and grep ALL: "category" first; and with --count a
// row of "category" and "count" for each category.
std::span<const ColumnDef> CategoryHitColumns();
std::span<const ColumnDef> CategoryCountColumns();
std::span<const ColumnDef> ScanColumns();
std::span<const ColumnDef> IndexColumns();

// One value of a row: Shift-JIS text, a number, a truth value or none
// (null in JSON, an empty TSV field).
struct Cell {
    enum class Kind { Text, Number, Boolean, Null } kind = Kind::Text;
    std::string text;
    std::int64_t number = 0;

    static Cell Text(std::string sjis) { return {Kind::Text, std::move(sjis), 0}; }
    static Cell Number(std::int64_t value) { return {Kind::Number, {}, value}; }
    static Cell Boolean(bool value) { return {Kind::Boolean, {}, value ? 1 : 0}; }
    static Cell Null() { return {Kind::Null, {}, 0}; }
};

// A JSON string of Shift-JIS text, still Shift-JIS: quotes, backslashes and
// control characters escaped.
std::string JsonQuoted(std::string_view sjis);
// A TSV field: backslash, tab, CR and LF written as \\, \t, \r and \n.
std::string TsvEscaped(std::string_view sjis);

// Writes the rows of one listing; a TSV listing begins with its header.
class MachineRows {
public:
    MachineRows(const Context& context, RowFormat format, std::span<const ColumnDef> columns);
    void Write(const std::vector<Cell>& cells) const;

private:
    const Context& context_;
    RowFormat format_;
    std::span<const ColumnDef> columns_;
};

}  // namespace karuno::krn
