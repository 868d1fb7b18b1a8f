/*
 * Turns CSV rows into collection records in two stages. MapColumns reads the header and settles
 * which columns fill which target; ImportRow then applies that map to one row at a time, so both
 * must be given the same category and preset. Within a row, cells are gathered per target in the
 * CSV's own encoding, tags are split between the genre field and the comment, and only then is
 * each text brought into code page 932 and checked. A mapping mistake throws UsageError, while a
 * bad row comes back with a refusal, so the rows after it can still be tried.
 */
#include "tools/krn/import_rows.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "collection/category_fields.h"
#include "collection/data_file.h"
#include "collection/memo_store.h"
#include "text/cp932.h"
#include "text/sjis_bytes.h"
#include "tools/krn/field_names.h"
#include "tools/krn/utf8_checks.h"

namespace karuno::krn {

namespace {

using Kind = ImportTarget::Kind;

// Folds A to Z only, whatever the locale.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return std::string(text);
}

// The column of the header called `name` (any case), or of the column
// number `name` from 1; nothing when there is none.
std::optional<std::size_t> ColumnOf(const std::vector<std::string>& header, std::string_view name) {
    // Header text is tried before the number, so in a CSV with a column headed "2" that column
    // answers to "2", not the second one. Of two equal headers the first wins.
    for (std::size_t i = 0; i < header.size(); ++i)
        if (Lower(Trimmed(header[i])) == Lower(Trimmed(name))) return i;
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    // The whole name has to be the number: "3rd" stops from_chars early and is no column. With
    // five columns "5" gives index 4, while "0" and "6" give nothing.
    if (error == std::errc() && end == name.data() + name.size() && number >= 1 && number <= header.size())
        return number - 1;
    return std::nullopt;
}

// The target a name stands for in `category`; nothing for a name that is
// none. `sjis`: the name is code page 932 bytes.
std::optional<ImportTarget> TargetOf(int category, std::string_view name, bool sjis) {
    const std::string lower = Lower(Trimmed(name));
    const std::string utf8 = sjis ? Cp932ToUtf8(lower) : lower;
    if (utf8 == "comment" || utf8 == "コメント") return ImportTarget{Kind::Comment, -1, {}};
    if (utf8 == "rating") return ImportTarget{Kind::Rating, -1, {}};
    if (utf8 == "memo" || utf8 == "メモ") return ImportTarget{Kind::Memo, -1, {}};
    if (utf8 == "tags") return ImportTarget{Kind::Tags, -1, {}};
    if (utf8.starts_with("line:") && utf8.size() > 5)
        return ImportTarget{Kind::Line, -1, Trimmed(std::string_view(name).substr(5))};
    if (utf8 == "year") {
        // Without a year field there is no target, so MapColumns turns a preset's column into a
        // comment line but refuses the same name in --map.
        if (Categories[category].yearField == NoYearField) return std::nullopt;
        return ImportTarget{Kind::Field, Categories[category].yearField, {}};
    }
    const auto sjisName = sjis ? std::optional<std::string>(Trimmed(name)) : Utf8ToCp932(Trimmed(name));
    if (!sjisName || sjisName->empty()) return std::nullopt;
    // ResolveField throws for a name it cannot resolve. Here that is an ordinary answer, since a
    // header may well name no field, so it becomes an empty result and the caller decides what
    // follows.
    try {
        const int slot = ResolveField(category, *sjisName, name);
        // The slot just past the last field stands for the memo. Passed on as a Field target it
        // would index past the end of `fields` in ImportRow.
        if (slot == Categories[category].fieldCount) return ImportTarget{Kind::Memo, -1, {}};
        return ImportTarget{Kind::Field, slot, {}};
    } catch (const UsageError&) {
        return std::nullopt;
    }
}

// A value as the row holds it, with what spreadsheets and exports wrap
// around it taken off: Goodreads' ="0439023483" (a number kept as text),
// and the quote that export puts before a cell a spreadsheet would run as
// a formula ('=1+1).
std::string Unwrapped(std::string value) {
    // Two characters go in front and one behind: the 13 of ="0439023483" become substr(2, 10). The
    // size test keeps out a bare =", whose single quote would match at both ends and make the
    // length wrap.
    if (value.size() >= 3 && value.starts_with("=\"") && value.ends_with('"')) return value.substr(2, value.size() - 3);
    // Only a quote before one of these characters is dropped, so an ordinary leading apostrophe,
    // as in 'tis, stays.
    if (value.size() >= 2 && value[0] == '\'' && std::string_view("=+-@\t\r'").find(value[1]) != std::string_view::npos)
        return value.substr(1);
    return value;
}

std::string WithLineBreaks(std::string text, bool htmlBreaks) {
    if (htmlBreaks)
        for (std::string_view tag : {"<br/>", "<br />", "<br>"})
            for (std::size_t at; (at = text.find(tag)) != std::string::npos;) text.replace(at, tag.size(), "\n");
    // A CR before LF is dropped and a lone CR becomes LF, so "a\r\nb\rc" comes out as "a\nb\nc"
    // and the callers need to look for LF only.
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i] == '\r' ? '\n' : text[i];
    return lines;
}

// The rating as the comment's first line shows it ("4.5"), nothing for
// none, or a refusal.
std::optional<std::string> CheckedRating(const std::string& given, const RatingScale& scale, std::string& refusal) {
    // An empty result means either no rating or a refused one, and only `refusal` tells them
    // apart, so it must be empty on entry.
    const std::string text = Trimmed(given);
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at trailing text and also reads "inf" and "nan", hence the tests of
    // the end and of finiteness: "4 stars" is refused.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        refusal = "the rating \"" + text + "\" is no number";
        return std::nullopt;
    }
    // This comes before the range test, or a 0 that means unrated would be refused on a scale
    // starting above 0.
    if (value == 0 && scale.zeroIsNone) return std::nullopt;
    const auto number = [](double v) {
        // to_string writes six decimals: 0.5 gives "0.500000", cut to "0.5", and 10 gives "10.",
        // which then loses its point. The point stops the cut, so 10 cannot shrink to 1.
        std::string shown = std::to_string(v);
        shown.erase(shown.find_last_not_of('0') + 1);
        if (shown.back() == '.') shown.pop_back();
        return shown;
    };
    if (value < scale.low || value > scale.high) {
        refusal = "the rating " + text + " is outside " + number(scale.low) + " to " + number(scale.high);
        return std::nullopt;
    }
    // The division need not come out exact: 0.3 / 0.1 lands slightly below 3, which the tolerance
    // accepts. With half steps 4.5 gives 9 and passes, while 4.3 gives 8.6 and is refused.
    if (scale.step > 0 && std::fabs(value / scale.step - std::round(value / scale.step)) > 1e-9) {
        refusal = "the rating " + text + " is not a whole step of " + number(scale.step);
        return std::nullopt;
    }
    // The text goes back as given, not reprinted, so "4.50" stays "4.50".
    return text;
}

// The genre words of `category` a tag stands for (its stored word), by
// width and case folded away.
std::optional<std::string> GenreWordOf(int category, std::string_view tagUtf8) {
    const std::string tag = FoldedForComparison(tagUtf8);
    // A match on the caption also gives the stored word, and that is code page 932 although the
    // tag came in as UTF-8.
    for (const GenreWord& word : GenreWords(category))
        for (const char* name : {word.stored, word.caption})
            if (name != nullptr && FoldedForComparison(Cp932ToUtf8(name)) == tag) return std::string(word.stored);
    return std::nullopt;
}

// `memo` cut to the memo's 58 bytes, at a character.
std::string CutMemo(const std::string& memo) {
    // Counts whole characters, so a two-byte one is not split: with 57 bytes kept it would reach
    // 59, so the memo ends at 57.
    std::size_t kept = 0;
    while (kept < memo.size()) {
        const std::size_t size = Cp932CharacterSize(memo, kept);
        if (kept + size > static_cast<std::size_t>(MemoTextMax)) break;
        kept += size;
    }
    return memo.substr(0, kept);
}

}  // namespace

std::vector<MappedColumn> MapColumns(const Context& context, int category, const Preset& preset,
                                     const std::vector<std::string>& header, bool csvSjis,
                                     std::vector<std::string>& unused) {
    std::vector<MappedColumn> map;
    // Adding a column first removes the entry with the same target, so the last mapping wins:
    // generic headers go in first, then the preset's columns, then --map. Comment lines are
    // exempt, since a record can hold several.
    const auto set = [&](MappedColumn column) {
        std::erase_if(map, [&](const MappedColumn& entry) {
            return entry.target == column.target && column.target.kind != Kind::Line;
        });
        map.push_back(std::move(column));
    };
    if (preset.name == "generic") {
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (Lower(Trimmed(header[i])) == "serial") continue;  // export's own: the records get new places
            if (auto target = TargetOf(category, header[i], csvSjis))
                set({*target, {{i, ""}}});
            else
                unused.push_back(csvSjis ? Cp932ToUtf8(header[i]) : header[i]);
        }
    }
    for (const PresetColumn& column : preset.columns) {
        MappedColumn mapped;
        // The preset's order is kept, because ImportRow takes the first filled source when the
        // column is not joined. Sources missing from the header are passed over.
        for (const PresetSource& source : column.sources)
            if (auto at = ColumnOf(header, source.header)) mapped.sources.emplace_back(*at, source.prefix);
        if (mapped.sources.empty()) continue;
        mapped.join = column.join;
        // A field the category does not have keeps its value in the comment.
        const auto target = TargetOf(category, column.target, false);
        mapped.target = target ? *target : ImportTarget{Kind::Line, -1, std::string(column.sources[0].header)};
        set(std::move(mapped));
    }
    if (auto given = context.args.Value(Flag::Map)) {
        std::string_view rest = *given;
        while (!rest.empty()) {
            // Pairs are parted at commas, so a column whose header holds a comma has to be given
            // by number. A comma at the very end adds no pair, but an empty pair elsewhere is
            // refused.
            const std::size_t comma = rest.find(',');
            const std::string_view pair = rest.substr(0, comma);
            // Without the npos test, npos + 1 would wrap to 0 and the last pair would be read
            // forever.
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            const std::size_t equals = pair.find('=');
            if (equals == std::string_view::npos)
                throw UsageError{"--map takes FIELD=COLUMN pairs, not \"" + std::string(pair) + "\""};
            const auto target = TargetOf(category, pair.substr(0, equals), context.sjis);
            if (!target)
                throw UsageError{"--map: \"" + std::string(pair.substr(0, equals)) + "\" is no field of " +
                                 Categories[category].prefix + " (nor comment, rating, memo or tags)"};
            const auto column = ColumnOf(header, pair.substr(equals + 1));
            if (!column)
                throw UsageError{"--map: the CSV has no column \"" + std::string(pair.substr(equals + 1)) + "\""};
            set({*target, {{*column, ""}}});
        }
    }
    if (map.empty())
        throw UsageError{"no column of the CSV goes to a field of " + std::string(Categories[category].prefix) +
                         ": name them in the header (title, year, comment, ...) or give --map"};
    return map;
}

std::string ImportedRow::RecordText() const {
    std::string text;
    // Without a comment `lines` ends just before index fieldLines, and nothing is left out.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (i != fieldLines) text += lines[i] + "\r\n";  // the empty line before the comment is pack's
    return text + "---\r\n";
}

std::string ImportedRow::PackSource() const {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text + "---\n";
}

ImportedRow ImportRow(int category, const Preset& preset, const std::vector<MappedColumn>& map,
                      std::size_t headerColumns, const CsvRow& row, const RowOptions& options) {
    ImportedRow imported;
    imported.line = row.line;
    imported.fieldLines = static_cast<std::size_t>(Categories[category].fieldCount);
    // Drops the lines made so far but keeps the row's line number and notes. RecordText of a
    // refused row would be a bare end line, so callers must look at `refusal` first.
    const auto refuse = [&](std::string why) {
        imported.refusal = std::move(why);
        imported.lines.clear();
        return imported;
    };
    if (!row.problem.empty()) return refuse(row.problem);
    // Cells are found by position, so one too many or too few could put values under the wrong
    // headers.
    if (row.fields.size() != headerColumns)
        return refuse(std::to_string(row.fields.size()) + " columns; the header has " + std::to_string(headerColumns));

    const int fieldCount = Categories[category].fieldCount;
    // One entry for each field line, empty where no column fills it, and in the CSV's encoding
    // until `fit` converts it.
    std::vector<std::string> fields(static_cast<std::size_t>(fieldCount));
    std::string rating, review, memo, tags;
    std::vector<std::string> commentLines;
    for (const MappedColumn& column : map) {
        std::string value;
        for (const auto& [at, prefix] : column.sources) {
            std::string cell = Unwrapped(at < row.fields.size() ? row.fields[at] : std::string());
            if (cell.empty()) continue;
            // Without join the first filled source wins; with join the filled ones are strung
            // together, so cells "A", "" and "B" give "A, B" when there are no prefixes.
            if (!column.join) {
                value = prefix + cell;
                break;
            }
            value += (value.empty() ? "" : ", ") + prefix + cell;
        }
        // The shelf is kept in addition to its comment line: the value still goes through the
        // switch below.
        if (!preset.shelfColumn.empty() && column.target.kind == Kind::Line && column.target.label == "Shelf")
            imported.shelf = value;
        switch (column.target.kind) {
            case Kind::Field: fields[static_cast<std::size_t>(column.target.field)] = value; break;
            case Kind::Comment: review = value; break;
            case Kind::Rating: rating = value; break;
            case Kind::Memo: memo = value; break;
            case Kind::Tags: tags = value; break;
            case Kind::Line:
                if (!value.empty()) commentLines.push_back(column.target.label + ": " + value);
                break;
        }
    }
    // Tags that are genre words of the category go to its genre line.
    if (!tags.empty()) {
        // With no genre field this is -1, and all tags go to the comment.
        const int genreField = [&] {
            for (const CategoryField& field : CategoryFields(category))
                if (std::string_view(field.asciiKey) == "genre") return field.slot;
            return -1;
        }();
        std::string others;
        std::size_t start = 0;
        // Each turn moves one past the comma, so "a,b" is read at 0 and 2 and the loop ends with
        // start at 4.
        while (start <= tags.size()) {
            const std::size_t end = std::min(tags.find(',', start), tags.size());
            const std::string tag = Trimmed(std::string_view(tags).substr(start, end - start));
            start = end + 1;
            if (tag.empty()) continue;
            const auto word = genreField < 0 ? std::nullopt
                                             : GenreWordOf(category, options.csvSjis ? Cp932ToUtf8(tag) : tag);
            if (word) {
                std::string& genre = fields[static_cast<std::size_t>(genreField)];
                // The field is still in the CSV's encoding, and `fit` would take an unconverted
                // word for UTF-8.
                const std::string stored = options.csvSjis ? *word : Cp932ToUtf8(*word);
                // Tags are handled after the column loop because that loop assigns the field: a
                // genre column's "A" becomes "A,B" here instead of overwriting the tag's word.
                genre += (genre.empty() ? "" : ",") + stored;
            } else {
                others += (others.empty() ? "" : ", ") + tag;
            }
        }
        if (!others.empty()) commentLines.push_back("Tags: " + others);
    }

    std::string ratingRefusal;
    const std::optional<std::string> shownRating = CheckedRating(rating, preset.rating, ratingRefusal);
    if (!ratingRefusal.empty()) return refuse(ratingRefusal);

    // Each text into code page 932.
    const auto fit = [&](const std::string& text, const std::string& what) -> std::optional<std::string> {
        // Code page 932 input passes through as it is. Otherwise an empty result means `refusal`
        // has been set, which the callers hand on to `refuse`.
        if (options.csvSjis) return text;
        if (const auto bad = FirstInvalidUtf8(text)) {
            imported.refusal = what + ": invalid UTF-8 at byte " + std::to_string(*bad + 1);
            return std::nullopt;
        }
        Cp932Fit fitted = FitToCp932(text, options.noForm);
        if (!fitted.sjis) {
            imported.refusal = what + " holds " + fitted.refused + ", which code page 932 has no form for (--strict)";
            return std::nullopt;
        }
        for (std::string& replaced : fitted.replaced) imported.notes.push_back(what + ": " + replaced);
        return fitted.sjis;
    };
    // Empty fields get a line too, because a line's position is what tells its field; a line break
    // inside a value would shift all the fields after it.
    for (int i = 0; i < fieldCount; ++i) {
        const std::string what = "field " + std::string(AsciiFieldKey(category, i));
        const std::string& value = fields[static_cast<std::size_t>(i)];
        if (value.find_first_of("\r\n") != std::string::npos) return refuse(what + " holds a line break");
        auto sjis = fit(value, what);
        if (!sjis) return refuse(imported.refusal);
        if (sjis->starts_with("---")) return refuse(what + " begins with ---, which ends a record");
        imported.lines.push_back(std::move(*sjis));
    }
    std::string commentText;
    // The rating opens the comment, 4.5 on a scale up to 5 giving "Rating: 4.5/5". The labelled
    // lines follow in map order, then the tags, and the review comes last.
    if (shownRating) commentText = "Rating: " + *shownRating + "/" + std::to_string(static_cast<int>(preset.rating.high));
    for (const std::string& line : commentLines) commentText += (commentText.empty() ? "" : "\n") + line;
    const std::string reviewLines = WithLineBreaks(review, preset.htmlBreaks);
    if (!reviewLines.empty()) commentText += (commentText.empty() ? "" : "\n") + reviewLines;
    if (!commentText.empty()) {
        // This empty line lands at index fieldLines, the one RecordText leaves out.
        imported.lines.emplace_back();
        std::size_t start = 0;
        // Converting line by line lets the test for --- see each line, those inside the review
        // included.
        while (start <= commentText.size()) {
            const std::size_t end = std::min(commentText.find('\n', start), commentText.size());
            auto sjis = fit(commentText.substr(start, end - start), "the comment");
            if (!sjis) return refuse(imported.refusal);
            if (sjis->starts_with("---")) return refuse("a line of the comment begins with ---, which ends a record");
            imported.lines.push_back(std::move(*sjis));
            start = end + 1;
        }
    }
    if (!memo.empty()) {
        std::string oneLine = WithLineBreaks(memo, preset.htmlBreaks);
        if (oneLine.find('\n') != std::string::npos) {
            for (char& c : oneLine)
                if (c == '\n') c = ' ';
            imported.notes.push_back("the memo: its line breaks as blanks (a memo is one line)");
        }
        auto sjis = fit(oneLine, "the memo");
        if (!sjis) return refuse(imported.refusal);
        // Cut after the conversion, because the limit counts code page 932 bytes: 30 two-byte
        // characters are 60 bytes and lose the last one, leaving 58.
        imported.memo = CutMemo(*sjis);
        if (imported.memo.size() < sjis->size())
            imported.notes.push_back("the memo is cut to " + std::to_string(imported.memo.size()) + " of its " +
                                     std::to_string(sjis->size()) + " bytes (a memo holds " +
                                     std::to_string(MemoTextMax) + ")");
    }

    std::size_t bytes = 5;  // the end line, "---" and CR LF
    // A memo alone makes no record: its slot would stay an empty one.
    bool blank = true;
    for (const std::string& line : imported.lines) {
        // The length is spelled out because the first byte is NUL, which would otherwise end the
        // string at once and leave nothing to search for.
        if (line.find_first_of(std::string("\0\x1A", 2)) != std::string::npos)
            return refuse("a NUL or 0x1A byte, which data files cannot hold");
        bytes += line.size() + 2;
        blank = blank && line.empty();
    }
    imported.blank = blank;
    if (bytes >= static_cast<std::size_t>(WindowSize))
        return refuse("the record is " + std::to_string(bytes) + " bytes; a record must stay below " +
                      std::to_string(WindowSize));
    return imported;
}

}  // namespace karuno::krn
