#pragma once
// A deterministic collection of review notes for tests, benchmarks and the
// bundled sample: data files of chosen numbers per category, records whose
// lines read like real notes (titles, full- and half-width katakana, genres
// from the condition dialogs' word tables, years in several spellings,
// comments of several lines, now and then a line longer than 80 bytes).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collection/categories.h"

namespace karuno::generator {

enum class YearStyle {
    Varied,  // plain years, empty lines, full-width digits, dates like 1995.12.24
    Plain,   // plain four-digit years or empty lines only: both search ways agree
};

struct GeneratorOptions {
    std::uint32_t seed = 1;
    // Data file numbers (0..99) to write, per category.
    std::array<std::vector<int>, CategoryTotal> files{};
    // When non-zero, every record's comment is made about this long in bytes;
    // with recordBytesMost above it, each record gets its own length drawn
    // from recordBytes..recordBytesMost.
    int recordBytes = 0;
    int recordBytesMost = 0;
    YearStyle years = YearStyle::Varied;
};

// The layout of the bundled sample collection: several data files per
// category with a gap in the numbering.
GeneratorOptions SampleOptions();

// The largest record length the options may ask for: the record with its
// last comment line and end line stays below the record window.
inline constexpr int MaxRecordBytes = 49000;

// The 100 record texts (Shift-JIS, lines ended by CR LF, the last line
// beginning with "---") of data file `fileNumber` of `category`.
std::vector<std::string> GenerateRecords(const GeneratorOptions& options, int category, int fileNumber);

// Writes every data file of `options` into `dir` (ending with '/'). False
// with a message in `error` when a file cannot be written.
bool GenerateCollection(const std::string& dir, const GeneratorOptions& options, std::string& error);

// "0,1,5" or "0-9,20": data file numbers; nothing when the list is malformed
// or names a number outside 0..99.
std::optional<std::vector<int>> ParseFileList(std::string_view list);
// A category by prefix (any case) or by its number 0..5; -1 when unknown.
int ParseCategory(std::string_view name);

}  // namespace karuno::generator
