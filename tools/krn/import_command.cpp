// import csv: records from the CSV exports of web services and
// spreadsheets, written as new data files by pack.
//
// Each row becomes one record: the mapped columns fill field lines, the
// rating and the review fill the comment. Every row is checked before
// anything is written, and nothing is written unless every row can be
// (or --skip-bad is given): a row is refused for a character that code
// page 932 cannot hold even in its NFKC form, a line break in a field, a
// line that would read as the record's end, or a record too long for a
// data file.
#include <algorithm>
#include <charconv>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>

#include "collection/collection_home.h"
#include "collection/data_file.h"
#include "text/cp932.h"
#include "tools/krn/command_table.h"
#include "tools/krn/commands.h"
#include "tools/krn/csv_reader.h"
#include "tools/krn/field_names.h"
#include "tools/krn/file_bytes.h"
#include "tools/krn/nfkc_fallback.h"

namespace karuno::krn {

namespace {

// What a column fills: a field line, the comment or the rating line that
// begins the comment.
constexpr int CommentTarget = -1;
constexpr int RatingTarget = -2;
// A preset's column for the category's year field, whatever its key.
constexpr std::string_view YearKey = "year";

struct PresetColumn {
    std::string_view field;                // ASCII key, "year", "comment" or "rating"
    std::vector<std::string_view> headers; // the first one present is taken
};

struct Preset {
    std::string_view name;
    std::vector<PresetColumn> columns;
    bool htmlBreaks = false;  // <br/> in texts is a line break (goodreads' reviews)
};

const std::vector<Preset>& Presets() {
    static const std::vector<Preset> presets = {
            {"letterboxd",
             {{"title", {"Name"}}, {"year", {"Year"}}, {"rating", {"Rating"}}, {"comment", {"Review"}}}},
            {"goodreads",
             {{"title", {"Title"}},
              {"author", {"Author"}},
              {"publisher", {"Publisher"}},
              {"year", {"Year Published", "Original Publication Year"}},
              {"rating", {"My Rating"}},
              {"comment", {"My Review"}}},
             true},
            {"generic", {}},
    };
    return presets;
}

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
    for (std::size_t i = 0; i < header.size(); ++i)
        if (Lower(Trimmed(header[i])) == Lower(Trimmed(name))) return i;
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (error == std::errc() && end == name.data() + name.size() && number >= 1 && number <= header.size())
        return number - 1;
    return std::nullopt;
}

// The target a field name stands for in `category`: a field line, the
// comment or the rating; nothing for a name that is none of them.
std::optional<int> TargetOf(const Context& context, int category, std::string_view name) {
    const std::string lower = Lower(Trimmed(name));
    if (lower == "comment" || lower == "コメント") return CommentTarget;
    if (lower == "rating") return RatingTarget;
    if (lower == YearKey && Categories[category].yearField != NoYearField) return Categories[category].yearField;
    const auto sjis = context.sjis ? std::optional<std::string>(Trimmed(name)) : Utf8ToCp932(Trimmed(name));
    if (!sjis || sjis->empty()) return std::nullopt;
    try {
        return ResolveField(category, *sjis, name);
    } catch (const UsageError&) {
        return std::nullopt;
    }
}

// Column for each target: the preset's, generic's by header names, then --map.
std::vector<std::pair<int, std::size_t>> ColumnMap(const Context& context, int category, const Preset& preset,
                                                   const std::vector<std::string>& header) {
    std::vector<std::pair<int, std::size_t>> map;
    const auto set = [&](int target, std::size_t column) {
        std::erase_if(map, [&](const auto& entry) { return entry.first == target; });
        map.emplace_back(target, column);
    };
    if (preset.name == "generic") {
        for (std::size_t i = 0; i < header.size(); ++i)
            if (auto target = TargetOf(context, category, header[i])) set(*target, i);
    }
    for (const PresetColumn& column : preset.columns) {
        const auto target = TargetOf(context, category, column.field);
        if (!target) continue;  // the category has no such field
        for (std::string_view name : column.headers)
            if (auto at = ColumnOf(header, name)) {
                set(*target, *at);
                break;
            }
    }
    if (auto given = context.args.Value(Flag::Map)) {
        std::string_view rest = *given;
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            const std::string_view pair = rest.substr(0, comma);
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            const std::size_t equals = pair.find('=');
            if (equals == std::string_view::npos)
                throw UsageError{"--map takes FIELD=COLUMN pairs, not \"" + std::string(pair) + "\""};
            const auto target = TargetOf(context, category, pair.substr(0, equals));
            if (!target)
                throw UsageError{"--map: \"" + std::string(pair.substr(0, equals)) + "\" is no field of " +
                                 Categories[category].prefix + " (nor comment or rating)"};
            const auto column = ColumnOf(header, pair.substr(equals + 1));
            if (!column)
                throw UsageError{"--map: the CSV has no column \"" + std::string(pair.substr(equals + 1)) + "\""};
            set(*target, *column);
        }
    }
    if (map.empty())
        throw UsageError{"no column of the CSV goes to a field of " + std::string(Categories[category].prefix) +
                         ": name them in the header (title, year, comment, ...) or give --map"};
    return map;
}

std::string WithLineBreaks(std::string text, bool htmlBreaks) {
    if (htmlBreaks)
        for (std::string_view tag : {"<br/>", "<br />", "<br>"})
            for (std::size_t at; (at = text.find(tag)) != std::string::npos;) text.replace(at, tag.size(), "\n");
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i] == '\r' ? '\n' : text[i];
    return lines;
}

// One row made into its record, or why it cannot be.
struct ImportedRow {
    int line = 0;
    std::vector<std::string> lines;  // Shift-JIS: the field lines, then (after an empty one) the comment's
    std::vector<std::string> replaced;
    std::string refusal;
};

ImportedRow ImportRow(const Context& context, int category, const Preset& preset,
                      const std::vector<std::pair<int, std::size_t>>& map, const CsvRow& row) {
    ImportedRow imported;
    imported.line = row.line;
    const int fieldCount = Categories[category].fieldCount;
    std::vector<std::string> fields(static_cast<std::size_t>(fieldCount));
    std::string rating, comment;
    for (const auto& [target, column] : map) {
        const std::string value = column < row.fields.size() ? row.fields[column] : std::string();
        if (target == CommentTarget) comment = value;
        else if (target == RatingTarget) rating = Trimmed(value);
        else fields[static_cast<std::size_t>(target)] = value;
    }
    const auto refuse = [&](std::string why) {
        imported.refusal = std::move(why);
        imported.lines.clear();
        return imported;
    };
    // Each text into code page 932, with NFKC where needed.
    const auto fit = [&](const std::string& utf8, const std::string& what) -> std::optional<std::string> {
        if (context.sjis) return utf8;
        if (const auto bad = FirstInvalidUtf8(utf8)) {
            imported.refusal = what + ": invalid UTF-8 at byte " + std::to_string(*bad + 1);
            return std::nullopt;
        }
        Cp932Fit fitted = FitToCp932(utf8);
        if (!fitted.sjis) {
            imported.refusal = what + " holds " + fitted.refused + ", which code page 932 cannot hold, nor its NFKC form";
            return std::nullopt;
        }
        for (std::string& replaced : fitted.replaced) imported.replaced.push_back(what + ": " + replaced);
        return fitted.sjis;
    };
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
    if (!rating.empty() && rating != "0") commentText = "Rating: " + rating + "/5";
    const std::string review = WithLineBreaks(comment, preset.htmlBreaks);
    if (!review.empty()) commentText += (commentText.empty() ? "" : "\n") + review;
    if (!commentText.empty()) {
        imported.lines.emplace_back();
        std::size_t start = 0;
        while (start <= commentText.size()) {
            const std::size_t end = std::min(commentText.find('\n', start), commentText.size());
            auto sjis = fit(commentText.substr(start, end - start), "the comment");
            if (!sjis) return refuse(imported.refusal);
            if (sjis->starts_with("---")) return refuse("a line of the comment begins with ---, which ends a record");
            imported.lines.push_back(std::move(*sjis));
            start = end + 1;
        }
    }
    std::size_t bytes = 5;  // the end line, "---" and CR LF
    for (const std::string& line : imported.lines) {
        if (line.find_first_of(std::string("\0\x1A", 2)) != std::string::npos)
            return refuse("a NUL or 0x1A byte, which data files cannot hold");
        bytes += line.size() + 2;
    }
    if (bytes >= static_cast<std::size_t>(WindowSize))
        return refuse("the record is " + std::to_string(bytes) + " bytes; a record must stay below " +
                      std::to_string(WindowSize));
    return imported;
}

std::string ReadWhole(const Context& context, const std::string& path) {
    if (path == "-") return {std::istreambuf_iterator<char>(context.io.in), std::istreambuf_iterator<char>()};
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) throw UsageError{SystemError(path, errno)};
    return bytes;
}

}  // namespace

int RunImport(Context& context) {
    context.args.ExpectCount(3, 3);
    if (context.args.At(0, "FORMAT") != "csv")
        throw UsageError{"import reads csv only, not \"" + context.args.At(0, "FORMAT") + "\""};
    const std::string path = context.args.At(1, "FILE");
    const int category = ParseCategory(context, context.args.At(2, "CATEGORY"));
    const std::string presetName = context.args.Value(Flag::Preset).value_or("generic");
    const Preset& preset = *std::find_if(Presets().begin(), Presets().end(),
                                         [&](const Preset& p) { return p.name == presetName; });

    const std::vector<CsvRow> rows = [&] {
        try {
            return ReadCsv(ReadWhole(context, path));
        } catch (const UsageError& error) {
            throw UsageError{path + ": " + error.message + "; nothing was written"};
        }
    }();
    if (rows.size() < 2) throw UsageError{path + ": no rows under the header line"};
    const auto map = ColumnMap(context, category, preset, rows[0].fields);

    std::vector<ImportedRow> imported;
    int refused = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        imported.push_back(ImportRow(context, category, preset, map, rows[i]));
        const ImportedRow& row = imported.back();
        for (const std::string& replaced : row.replaced)
            context.Note(path + ", line " + std::to_string(row.line) + ": " + replaced + " (its NFKC form)");
        if (!row.refusal.empty()) {
            ++refused;
            context.io.err << "krn import: " << path << ", line " << row.line << ": " << row.refusal
                           << (context.args.Has(Flag::SkipBad) || context.args.Has(Flag::DryRun) ? " (skipped)" : "")
                           << '\n';
        }
    }
    // The records as pack reads them.
    std::string source;
    std::size_t records = 0;
    for (const ImportedRow& row : imported) {
        if (!row.refusal.empty()) continue;
        for (const std::string& line : row.lines) source += line + "\n";
        source += "---\n";
        ++records;
    }
    if (context.args.Has(Flag::DryRun)) {
        context.io.out << context.Printed(source);
        context.Note(std::to_string(records) + " records would be written, " + std::to_string(refused) +
                     " rows cannot be; nothing was written (--dry-run)");
        return refused == 0 ? ExitDone : ExitUsage;
    }
    if (refused > 0 && !context.args.Has(Flag::SkipBad))
        throw UsageError{std::to_string(refused) + " of " + std::to_string(imported.size()) +
                         " rows cannot be imported; nothing was written (--skip-bad writes the others)"};
    if (records == 0) throw UsageError{"no row can be imported; nothing was written"};

    // pack writes the new data files from the Shift-JIS text, as it writes
    // its own, under the collection's writer lock.
    const auto out = context.args.Value(Flag::Output);
    const std::string outDir = out ? *out : DefaultCollectionDir(context);
    if (std::string error; !CreateCollectionDir(outDir, error)) throw UsageError{error};
    std::istringstream packInput(source);
    Streams packStreams{packInput, context.io.out, context.io.err, context.io.terminal};
    Context pack{packStreams,
                 Args({std::string(Categories[category].prefix), "-", "-o", outDir}, FindSubcommand("pack"))};
    pack.sjis = true;
    pack.quiet = context.quiet;
    pack.verbose = context.verbose;
    pack.command = FindSubcommand("pack");
    const int code = RunPack(pack);
    if (refused > 0) context.Note(std::to_string(refused) + " rows were skipped (--skip-bad)");
    return code;
}

}  // namespace karuno::krn
