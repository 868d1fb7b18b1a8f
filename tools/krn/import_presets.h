#pragma once
// The presets of import csv: which column of a web service's export goes
// to which part of a record. Each preset is told by its header line, so
// that each of Letterboxd's files (diary.csv, reviews.csv, watched.csv,
// ratings.csv) and Goodreads' library export is taken whole; docs/krn.md
// shows each as a table.
//
// A column's target is named as --map names it: a field's ASCII key
// ("title", "year", "id"), "comment" (the review), "rating" (the first
// line of the comment), "memo", "tags" (genre words to the genre line,
// the others into the comment) or "line:LABEL" (a comment line
// "LABEL: value").

#include <optional>
#include <string_view>
#include <vector>

namespace karuno::krn {

struct PresetSource {
    std::string_view header;
    std::string_view prefix = {};  // put before the value ("goodreads:" before a Book Id)
};

struct PresetColumn {
    std::string_view target;
    // The value is the first of these columns that the row holds (the
    // first one present and not empty), or with `join` all of them joined
    // by ", ".
    std::vector<PresetSource> sources;
    bool join = false;
};

struct RatingScale {
    double low = 0;     // the lowest rating given
    double high = 5;    // the highest rating, also the one shown after the slash
    double step = 0;    // ratings are whole multiples of it; 0 for any number
    bool zeroIsNone = true;  // a rating of 0 means "not rated"
};

struct Preset {
    std::string_view name;     // as --preset names it
    std::string_view file;     // the export's file, for the notes ("diary.csv"); empty for generic
    std::vector<std::string_view> header;  // the exact header that tells the file; empty: none
    std::vector<PresetColumn> columns;
    RatingScale rating;
    bool htmlBreaks = false;   // <br/> in texts is a line break (goodreads' reviews)
    std::string_view shelfColumn = {};  // the column of the one shelf a row is on
    // Each row is a film, not an entry of a diary (watched.csv, ratings.csv,
    // whose URIs are the films'): a row whose title and year a record has
    // already, whatever its ID, is that film, and is left out.
    bool filmsOnce = false;
};

// Every preset, the generic one last.
const std::vector<Preset>& Presets();
const Preset& GenericPreset();

// The preset whose header is `header` (of the family `name`, or of any
// family when `name` is empty); nothing when none is.
const Preset* PresetOfHeader(std::string_view name, const std::vector<std::string>& header);
// The family's preset for a header that is none of its files: the first
// preset of that family, taking what of its columns the file has.
const Preset* PresetNamed(std::string_view name);

}  // namespace karuno::krn
