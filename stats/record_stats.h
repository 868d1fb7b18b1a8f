#pragma once
// Counts over the records of a category, for a user who wants to see the
// collection at a glance: how many records per year or decade, per genre
// word, per value of a field line (a director, an author, a country), with
// or without a memo, per rating. Qt-free; both programs show its tables.
//
// Every record counts where its value lies: once per genre word it holds,
// once per name in a field line that holds several (split at 、，,／/;；),
// never for a value it does not have (no year, no rating). Empty slots are
// no records and count nowhere. Each table is sorted by count, most first,
// then by value.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "collection/collection_files.h"
#include "collection/data_file.h"

namespace karuno {

enum class StatsBy {
    Year,    // the year field's year (映画, 音楽, 書籍)
    Decade,  // the same, as "1990s"
    Genre,   // the category's genre words (its box words)
    Field,   // the value of one field line
    Memo,    // whether the record has a memo
    Rating,  // the rating the comment's first line gives
};

// One value of a table, with the records that hold it.
struct StatsRow {
    std::string value;  // Shift-JIS
    std::vector<RecordRef> records;
};

struct StatsTable {
    int category = 0;
    StatsBy by = StatsBy::Year;
    int field = -1;        // the field line, for StatsBy::Field
    int recordsRead = 0;   // the records of the category (empty slots left out)
    std::vector<StatsRow> rows;
};

// The table of `category` by `by` (and field line `field` for
// StatsBy::Field), read from the data files and the memo file as the
// collection's listing finds them.
StatsTable CountCategory(const Collection& collection, int category, StatsBy by, int field = -1);

// The values a record holds for a table, as CountCategory takes them: from
// its field lines (`fields`, Shift-JIS, without line ends), the first line
// of its comment and its memo.
std::vector<std::string> RecordValues(int category, StatsBy by, int field, std::span<const std::string_view> fields,
                                      std::string_view firstComment, std::string_view memo);

// The year a year line begins with (four digits, ASCII or full-width), or
// 0 when it begins with none.
int YearOfLine(std::string_view line);
// The rating a comment line gives, as text ("3", "3.5"): "Rating: 3.5/5"
// (as import writes it), "★★★☆☆" (the filled stars counted), "★3.5" or
// "★×3"; empty when it gives none.
std::string RatingOfLine(std::string_view line);

}  // namespace karuno
