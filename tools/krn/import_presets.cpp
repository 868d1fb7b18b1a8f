/*
 * Holds the fixed table of CSV export layouts and the two ways to look one up: by an exact header
 * line or by a family name. RunImport tries the header first and falls back to the name, or to the
 * generic entry when no name was given. Both lookups scan the table from the front, so the order
 * of its entries decides which one wins. The results point into one static table and stay valid
 * until the program ends.
 */
#include "tools/krn/import_presets.h"

#include <string>

namespace karuno::krn {

namespace {

// Letterboxd's ratings: half stars from 0.5 to 5; an empty cell for none.
constexpr RatingScale HalfStars{0.5, 5, 0.5, false};
// Goodreads': whole stars from 1 to 5; 0 for none.
constexpr RatingScale WholeStars{0, 5, 1, true};

// One column list serves four files because a file may lack some of the columns; only the meaning
// of "Date" differs, so its target is passed in. With "line:Watched" two entries share that
// target, but watched.csv has no "Watched Date" column to compete with "Date". The target is kept
// as a view, so pass a string literal or other text that outlives the table.
std::vector<PresetColumn> LetterboxdColumns(std::string_view dateLabel) {
    return {
            {"title", {{"Name"}}},
            {"year", {{"Year"}}},
            {"id", {{"Letterboxd URI"}}},
            {"rating", {{"Rating"}}},
            {"line:Watched", {{"Watched Date"}}},
            {std::string_view(dateLabel), {{"Date"}}},
            {"line:Rewatch", {{"Rewatch"}}},
            {"tags", {{"Tags"}}},
            {"comment", {{"Review"}}},
    };
}

}  // namespace

// The generic entry has to stay last, since GenericPreset takes the back of the table.
const std::vector<Preset>& Presets() {
    static const std::vector<Preset> presets = {
            {"letterboxd", "diary.csv",
             {"Date", "Name", "Year", "Letterboxd URI", "Rating", "Rewatch", "Tags", "Watched Date"},
             LetterboxdColumns("line:Logged"), HalfStars},
            {"letterboxd", "reviews.csv",
             {"Date", "Name", "Year", "Letterboxd URI", "Rating", "Rewatch", "Review", "Tags", "Watched Date"},
             LetterboxdColumns("line:Logged"), HalfStars},
            {"letterboxd", "watched.csv", {"Date", "Name", "Year", "Letterboxd URI"},
             LetterboxdColumns("line:Watched"), HalfStars, false, {}, true},
            {"letterboxd", "ratings.csv", {"Date", "Name", "Year", "Letterboxd URI", "Rating"},
             LetterboxdColumns("line:Rated"), HalfStars, false, {}, true},
            {"goodreads", "goodreads_library_export.csv",
             {"Book Id", "Title", "Author", "Author l-f", "Additional Authors", "ISBN", "ISBN13", "My Rating",
              "Average Rating", "Publisher", "Binding", "Number of Pages", "Year Published",
              "Original Publication Year", "Date Read", "Date Added", "Bookshelves", "Bookshelves with positions",
              "Exclusive Shelf", "My Review", "Spoiler", "Private Notes", "Read Count", "Owned Copies"},
             {
                     {"title", {{"Title"}}},
                     {"author", {{"Author"}, {"Additional Authors"}}, true},
                     {"publisher", {{"Publisher"}}},
                     // The year a reader means is the book's, not that of the edition.
                     {"year", {{"Original Publication Year"}, {"Year Published"}}},
                     {"id", {{"ISBN13"}, {"ISBN"}, {"Book Id", "goodreads:"}}},
                     {"rating", {{"My Rating"}}},
                     {"line:Read", {{"Date Read"}}},
                     {"line:Added", {{"Date Added"}}},
                     {"line:Read count", {{"Read Count"}}},
                     {"line:Shelf", {{"Exclusive Shelf"}}},
                     {"tags", {{"Bookshelves"}}},
                     {"line:Binding", {{"Binding"}}},
                     {"line:Pages", {{"Number of Pages"}}},
                     {"line:Book Id", {{"Book Id"}}},
                     {"memo", {{"Private Notes"}}},
                     {"comment", {{"My Review"}}},
             },
             WholeStars, true, "Exclusive Shelf"},
            {"generic", {}, {}, {}, {0, 5, 0, true}},
    };
    return presets;
}

const Preset& GenericPreset() { return Presets().back(); }

const Preset* PresetOfHeader(std::string_view name, const std::vector<std::string>& header) {
    for (const Preset& preset : Presets()) {
        // An entry without a header is passed over, so the name "generic" finds nothing here and
        // is left to PresetNamed.
        if (preset.header.empty() || (!name.empty() && preset.name != name)) continue;
        // Keeps the index below within both lists, and tells watched.csv from ratings.csv, whose
        // five names begin with the same four.
        if (preset.header.size() != header.size()) continue;
        bool same = true;
        // Order, case and spacing of the names all count.
        for (std::size_t i = 0; i < header.size() && same; ++i) same = preset.header[i] == header[i];
        if (same) return &preset;
    }
    return nullptr;
}

// For "letterboxd" this gives the diary.csv entry, so "Date" becomes a Logged line and filmsOnce
// stays off.
const Preset* PresetNamed(std::string_view name) {
    for (const Preset& preset : Presets())
        if (preset.name == name) return &preset;
    return nullptr;
}

}  // namespace karuno::krn
