#pragma once
// import csv, one row at a time: which column goes where in a category's
// records (the preset's columns, the generic header names, --map), and a
// row made into its record's text and memo, checked, or why it cannot be.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "tools/krn/context.h"
#include "tools/krn/cp932_fit.h"
#include "tools/krn/csv_reader.h"
#include "tools/krn/import_presets.h"

namespace karuno::krn {

// What a column fills in a record.
struct ImportTarget {
    enum class Kind { Field, Comment, Rating, Memo, Tags, Line } kind = Kind::Field;
    int field = -1;     // Field: the field line
    std::string label;  // Line: "Watched" for the comment line "Watched: 2024-01-02"
    bool operator==(const ImportTarget&) const = default;
};

struct MappedColumn {
    ImportTarget target;
    std::vector<std::pair<std::size_t, std::string>> sources;  // column, prefix
    bool join = false;
};

// The columns of `header` for each target: the preset's, the generic
// header names, then --map. `unused` gets the headers that go nowhere.
std::vector<MappedColumn> MapColumns(const Context& context, int category, const Preset& preset,
                                     const std::vector<std::string>& header, bool csvSjis,
                                     std::vector<std::string>& unused);

// One row made into its record, or why it cannot be.
struct ImportedRow {
    int line = 0;
    std::vector<std::string> lines;  // Shift-JIS: the field lines, then (after an empty one) the comment's
    std::string memo;                // Shift-JIS, at most 58 bytes
    std::vector<std::string> notes;  // replacements and cuts, each for a note with the row's line
    std::string refusal;             // empty when the row can be imported
    std::string shelf;               // the shelf the row is on (goodreads), as the CSV has it
    bool blank = false;              // no field and no comment: no record (a memo alone is none)
    std::size_t fieldLines = 0;      // the category's field lines, at the head of `lines`

    // The record in a data file: CR LF lines, the end line "---".
    std::string RecordText() const;
    // The record as pack reads it: LF lines, an empty line before the comment.
    std::string PackSource() const;
};

struct RowOptions {
    bool csvSjis = false;  // the CSV is code page 932 bytes
    NoForm noForm = NoForm::LeaveOut;
};

ImportedRow ImportRow(int category, const Preset& preset, const std::vector<MappedColumn>& map,
                      std::size_t headerColumns, const CsvRow& row, const RowOptions& options);

}  // namespace karuno::krn
