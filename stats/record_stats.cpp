#include "stats/record_stats.h"

#include <algorithm>
#include <map>

#include "collection/category_fields.h"
#include "collection/empty_slots.h"
#include "collection/memo_store.h"
#include "matching/word_set_search.h"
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

// Whether a character of `text` starts at `at` (rather than the second
// byte of one).
bool StartsCharacter(std::string_view text, std::size_t at) {
    bool starts = false;
    EachCharacter(text.substr(0, at + 1), [&](std::size_t start, std::size_t) {
        starts = start == at;
        return start < at;
    });
    return starts;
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

// Calls `visit` with each name of a field line, split at the separators,
// each name once.
template <typename Visit>
void EachName(std::string_view line, std::vector<std::string_view>& names, Visit visit) {
    names.clear();
    std::size_t start = 0;
    const auto take = [&](std::size_t end) {
        const std::string_view name = Trimmed(line.substr(start, end - start));
        if (name.empty() || std::find(names.begin(), names.end(), name) != names.end()) return;
        names.push_back(name);
        visit(name);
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
// False when the text ends before the last of them has its line feed (a
// record's end, or a head cut short).
bool FirstLines(std::string_view text, std::size_t count, std::vector<std::string_view>& lines) {
    lines.clear();
    while (!text.empty() && lines.size() < count) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) return false;
        text.remove_prefix(end + 1);
    }
    return lines.size() == count;
}

// The bytes read at a record of a data file of long records (more than
// LongRecords on the average), for its first lines: the field lines and
// the first comment line of nearly every record; a head longer is read
// again whole. Shorter records are read as every pass reads them, many at
// a time.
constexpr int HeadBytes = 4096;
constexpr std::int64_t LongRecords = 4 * HeadBytes;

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

namespace {

// What the records of one table count for, set up once for the table: the
// genre words go into one matcher, so that a record's genre line is read
// once whatever the number of words.
class ValuesOfRecords {
public:
    ValuesOfRecords(int category, StatsBy by, int field)
        : category_(category), by_(by), field_(by == StatsBy::Genre ? GenreLine(category) : field),
          genres_(by == StatsBy::Genre ? GenreStrings(category) : std::vector<std::string>()) {}

    // Calls `visit` with each value (Shift-JIS) a record holds, each once:
    // from its field lines, the first line of its comment and its memo.
    template <typename Visit>
    void Each(std::span<const std::string_view> fields, std::string_view firstComment, std::string_view memo,
              Visit visit) {
        const auto line = [&](int n) -> std::string_view {
            return n >= 0 && static_cast<std::size_t>(n) < fields.size() ? fields[static_cast<std::size_t>(n)]
                                                                          : std::string_view();
        };
        switch (by_) {
        case StatsBy::Year:
        case StatsBy::Decade: {
            const int year = YearOfLine(line(Categories[category_].yearField));
            if (year == 0) return;
            if (by_ == StatsBy::Year) return visit(std::to_string(year));
            return visit(std::to_string(year / 10 * 10) + std::string(DecadeSuffix));
        }
        case StatsBy::Genre:
            return EachGenreWord(line(field_), visit);
        case StatsBy::Field:
            return EachName(line(field_), names_, visit);
        case StatsBy::Memo:
            return visit(memo.empty() ? WithoutMemo : WithMemo);
        case StatsBy::Rating:
            if (const std::string rating = RatingOfLine(firstComment); !rating.empty()) visit(rating);
            return;
        }
    }

private:
    static std::vector<std::string> GenreStrings(int category) {
        std::vector<std::string> words;
        for (const GenreWord& word : GenreWords(category)) words.emplace_back(word.stored);
        return words;
    }

    // The genre words standing in `line`, each found where a character of
    // the line starts (never across the two bytes of one character), given
    // in the order of the category's words.
    template <typename Visit>
    void EachGenreWord(std::string_view line, Visit visit) {
        if (line.empty()) return;
        bool any = false;
        genres_.ForEachWord(line, [&](std::size_t word, std::size_t begin, std::size_t) {
            if (!StartsCharacter(line, begin)) return;
            if (!any) found_.assign(genres_.Words().size(), 0);
            found_[word] = 1;
            any = true;
        });
        if (!any) return;
        for (std::size_t word = 0; word < found_.size(); ++word)
            if (found_[word]) visit(genres_.Words()[word]);
    }

    int category_;
    StatsBy by_;
    int field_;
    WordSetSearch genres_;
    // Kept from record to record, so that counting allocates nothing.
    std::vector<unsigned char> found_;
    std::vector<std::string_view> names_;
};

}  // namespace

std::vector<std::string> RecordValues(int category, StatsBy by, int field, std::span<const std::string_view> fields,
                                      std::string_view firstComment, std::string_view memo) {
    std::vector<std::string> values;
    ValuesOfRecords(category, by, field).Each(fields, firstComment, memo,
                                              [&](std::string_view value) { values.emplace_back(value); });
    return values;
}

StatsTable CountCategory(const Collection& collection, int category, StatsBy by, int field) {
    StatsTable table{category, by, field, 0, {}};
    std::map<std::string, std::vector<RecordRef>, std::less<>> byValue;
    ValuesOfRecords values(category, by, field);
    MemoStore memos;
    if (by == StatsBy::Memo) LoadMemoMap(memos, collection, category);
    const int fieldCount = Categories[category].fieldCount;
    RecordWindow window;
    std::vector<std::string_view> lines;
    for (int f = 0; f < FilesPerCategory; ++f) {
        if (!collection.listing.Find(DataFilePath(collection.dataDir, category, f))) continue;
        if (!BeginRecordWindow(window, collection, category, f, true)) continue;
        if (window.fileSize / SlotsPerFile > LongRecords) window.readBytes = HeadBytes;
        if (by == StatsBy::Memo) LoadMemoBlock(memos, f);
        for (int s = 0; s < SlotsPerFile; ++s) {
            const std::span<char> record = RecordInWindow(window, s);
            if (IsEmptySlot(collection, category, f, s) || record.empty()) continue;
            const std::size_t wanted = static_cast<std::size_t>(fieldCount) + 1;
            if (!FirstLines(std::string_view(record.data()), wanted, lines) &&
                window.recordEnds[s] - window.slotOffsets[s] > window.readBytes)
                FirstLines(std::string_view(RecordInWindowWhole(window, s).data()), wanted, lines);
            const std::span<const std::string_view> fields(lines.data(),
                                                           std::min(lines.size(), static_cast<std::size_t>(fieldCount)));
            const std::string_view comment =
                lines.size() > static_cast<std::size_t>(fieldCount) ? lines[fieldCount] : std::string_view();
            const std::string_view memo = by == StatsBy::Memo ? MemoEntry(memos, s) : std::string_view();
            ++table.recordsRead;
            const RecordRef ref{static_cast<std::uint8_t>(f), static_cast<std::uint8_t>(s)};
            values.Each(fields, comment, memo, [&](std::string_view value) {
                auto row = byValue.find(value);
                if (row == byValue.end()) row = byValue.emplace(value, std::vector<RecordRef>()).first;
                row->second.push_back(ref);
            });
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
