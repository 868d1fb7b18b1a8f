#include "stats/record_stats.h"

#include <algorithm>
#include <map>

#include "collection/category_fields.h"
#include "collection/empty_slots.h"
#include "collection/memo_store.h"
#include "text/sjis_bytes.h"

namespace karuno {

namespace {

// The Shift-JIS characters the rules below look for.
constexpr std::string_view FullWidthZero = "\x82\x4F";   // ０ (..９ at 0x58)
constexpr std::string_view FilledStar = "\x81\x9A";      // ★
constexpr std::string_view EmptyStar = "\x81\x99";       // ☆
constexpr std::string_view TimesSign = "\x81\x7E";       // ×
constexpr std::string_view DecadeSuffix = "\x94\x4E\x91\xE3";  // 年代
constexpr std::string_view WithMemo = "\x83\x81\x83\x82\x82\xA0\x82\xE8";     // メモあり
constexpr std::string_view WithoutMemo = "\x83\x81\x83\x82\x82\xC8\x82\xB5";  // メモなし
// Where a field line that names several people or places is split.
constexpr std::string_view NameSeparators[] = {"\x81\x41", "\x81\x43", ",", "\x81\x5E", "/", ";", "\x81\x47"};
// What is trimmed off each name: blanks, tabs and the ideographic space.
constexpr std::string_view NameBlanks[] = {" ", "\t", "\x81\x40"};

// The characters of `text`, as (start, size) in code page 932.
template <typename Visit>
void EachCharacter(std::string_view text, Visit visit) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t size = Cp932CharacterSize(text, at);
        if (!visit(at, size)) return;
        at += size;
    }
}

// Whether `word` stands in `text` starting at a character of it (never
// across the two bytes of one character).
bool HoldsWord(std::string_view text, std::string_view word) {
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        // A place found counts only where a character of the text starts.
        bool starts = false;
        EachCharacter(text.substr(0, at + 1), [&](std::size_t start, std::size_t) {
            starts = start == at;
            return start < at;
        });
        if (starts) return true;
    }
    return false;
}

// The decimal digit of the character at `at` (ASCII or full-width), or -1.
int DigitAt(std::string_view text, std::size_t at, std::size_t size) {
    if (size == 1) return text[at] >= '0' && text[at] <= '9' ? text[at] - '0' : -1;
    if (text[at] != FullWidthZero[0]) return -1;
    const int digit = static_cast<unsigned char>(text[at + 1]) - static_cast<unsigned char>(FullWidthZero[1]);
    return digit >= 0 && digit <= 9 ? digit : -1;
}

std::string_view Trimmed(std::string_view text) {
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        for (std::string_view blank : NameBlanks) {
            while (text.starts_with(blank)) text.remove_prefix(blank.size()), trimmed = true;
            while (text.ends_with(blank)) text.remove_suffix(blank.size()), trimmed = true;
        }
    }
    return text;
}

// The names of a field line, split at the separators.
std::vector<std::string> NamesOf(std::string_view line) {
    std::vector<std::string> names;
    std::size_t start = 0;
    const auto take = [&](std::size_t end) {
        const std::string_view name = Trimmed(line.substr(start, end - start));
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
    };
    EachCharacter(line, [&](std::size_t at, std::size_t size) {
        for (std::string_view separator : NameSeparators) {
            if (separator.size() == size && line.substr(at, size) == separator) {
                take(at);
                start = at + size;
                break;
            }
        }
        return true;
    });
    take(line.size());
    return names;
}

// The field line of the category's genre words; -1 for a category without.
int GenreLine(int category) {
    const std::span<const GenreWord> genres = GenreWords(category);
    for (const CategoryField& field : CategoryFields(category))
        if (!genres.empty() && field.words.data() == genres.data()) return field.slot;
    return -1;
}

// The first `count` lines of a record's text (their CR LF or LF ends taken
// off): its field lines and the first line of its comment, never the rest.
void FirstLines(std::string_view text, std::size_t count, std::vector<std::string_view>& lines) {
    lines.clear();
    while (!text.empty() && lines.size() < count) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

}  // namespace

int YearOfLine(std::string_view line) {
    int year = 0;
    int digits = 0;
    line = Trimmed(line);
    EachCharacter(line, [&](std::size_t at, std::size_t size) {
        const int digit = DigitAt(line, at, size);
        if (digit < 0) return false;
        year = year * 10 + digit;
        return ++digits < 4;
    });
    return digits == 4 ? year : 0;
}

std::string RatingOfLine(std::string_view line) {
    line = Trimmed(line);
    // "Rating: x/5", as import writes it.
    if (line.starts_with("Rating:")) {
        const std::string_view rest = Trimmed(line.substr(7));
        const std::size_t slash = rest.find('/');
        const std::string_view number = rest.substr(0, slash);
        if (!number.empty() && number.find_first_not_of("0123456789.") == std::string_view::npos) return std::string(number);
        return {};
    }
    if (!line.starts_with(FilledStar) && !line.starts_with(EmptyStar)) return {};
    // "★★★☆☆": the filled stars; "★3.5" and "★×3": the number after one.
    int stars = 0;
    std::size_t at = 0;
    while (line.substr(at).starts_with(FilledStar) || line.substr(at).starts_with(EmptyStar)) {
        if (line.substr(at).starts_with(FilledStar)) ++stars;
        at += 2;
    }
    std::string_view rest = line.substr(at);
    if (rest.starts_with(TimesSign)) rest.remove_prefix(TimesSign.size());
    const std::size_t end = rest.find_first_not_of("0123456789.");
    const std::string_view number = rest.substr(0, end);
    if (stars == 1 && !number.empty() && number[0] != '.') return std::string(number);
    return stars > 0 ? std::to_string(stars) : std::string();
}

std::vector<std::string> RecordValues(int category, StatsBy by, int field, std::span<const std::string_view> fields,
                                      std::string_view firstComment, std::string_view memo) {
    const auto line = [&](int n) -> std::string_view {
        return n >= 0 && static_cast<std::size_t>(n) < fields.size() ? fields[static_cast<std::size_t>(n)]
                                                                      : std::string_view();
    };
    switch (by) {
    case StatsBy::Year:
    case StatsBy::Decade: {
        const int year = YearOfLine(line(Categories[category].yearField));
        if (year == 0) return {};
        if (by == StatsBy::Year) return {std::to_string(year)};
        return {std::to_string(year / 10 * 10) + std::string(DecadeSuffix)};
    }
    case StatsBy::Genre: {
        std::vector<std::string> words;
        const std::string_view genres = line(GenreLine(category));
        for (const GenreWord& word : GenreWords(category))
            if (HoldsWord(genres, word.stored)) words.emplace_back(word.stored);
        return words;
    }
    case StatsBy::Field:
        return NamesOf(line(field));
    case StatsBy::Memo:
        return {std::string(memo.empty() ? WithoutMemo : WithMemo)};
    case StatsBy::Rating:
        if (std::string rating = RatingOfLine(firstComment); !rating.empty()) return {rating};
        return {};
    }
    return {};
}

StatsTable CountCategory(const Collection& collection, int category, StatsBy by, int field) {
    StatsTable table{category, by, field, 0, {}};
    std::map<std::string, std::vector<RecordRef>> byValue;
    MemoStore memos;
    if (by == StatsBy::Memo) LoadMemoMap(memos, collection, category);
    const int fieldCount = Categories[category].fieldCount;
    RecordWindow window;
    std::vector<std::string_view> lines;
    for (int f = 0; f < FilesPerCategory; ++f) {
        if (!collection.listing.Find(DataFilePath(collection.dataDir, category, f))) continue;
        if (!BeginRecordWindow(window, collection, category, f, true)) continue;
        if (by == StatsBy::Memo) LoadMemoBlock(memos, f);
        for (int s = 0; s < SlotsPerFile; ++s) {
            const std::span<char> record = RecordInWindow(window, s);
            if (IsEmptySlot(collection, category, f, s) || record.empty()) continue;
            FirstLines(std::string_view(record.data()), static_cast<std::size_t>(fieldCount) + 1, lines);
            const std::span<const std::string_view> fields(lines.data(),
                                                           std::min(lines.size(), static_cast<std::size_t>(fieldCount)));
            const std::string_view comment =
                lines.size() > static_cast<std::size_t>(fieldCount) ? lines[fieldCount] : std::string_view();
            const std::string_view memo = by == StatsBy::Memo ? MemoEntry(memos, s) : std::string_view();
            ++table.recordsRead;
            for (std::string& value : RecordValues(category, by, field, fields, comment, memo))
                byValue[std::move(value)].push_back({static_cast<std::uint8_t>(f), static_cast<std::uint8_t>(s)});
        }
        EndRecordWindow(window);
    }
    for (auto& [value, records] : byValue) table.rows.push_back({value, std::move(records)});
    std::stable_sort(table.rows.begin(), table.rows.end(), [](const StatsRow& a, const StatsRow& b) {
        return a.records.size() > b.records.size();
    });
    return table;
}

}  // namespace karuno
