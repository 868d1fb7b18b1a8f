/*
 * Generates a collection of made-up notes from a seed and writes it as data files. For each file
 * number in the options a NoteMaker composes one record per slot, from word pools and a random
 * generator of its own, and the records go to the data file writer. Text stays UTF-8 until a
 * record is complete. Since each draw moves the generator on, adding, removing or reordering a
 * draw changes the rest of that file. The parsers at the end turn text into the file numbers and
 * category numbers used here.
 */
#include "tools/generator/collection_generator.h"

#include <charconv>
#include <cstdio>
#include <algorithm>
#include <random>
#include <set>

#include "collection/category_fields.h"
#include "text/cp932.h"
#include "text/utf8_step.h"
#include "collection/data_file_bytes.h"
#include "tools/generator/note_pools.h"

namespace karuno::generator {

namespace {

// Records are composed in UTF-8 and converted once each.
class NoteMaker {
public:
    // Category and file number go into the seed, so a file's content does not depend on which
    // other files are generated. The options are kept by reference and must outlive the maker.
    NoteMaker(const GeneratorOptions& options, int category, int fileNumber)
        : options_(options), category_(category), fileNumber_(fileNumber),
          random_(options.seed * 1000003U + static_cast<std::uint32_t>(category) * 7919U +
                  static_cast<std::uint32_t>(fileNumber)) {}

    // Composes field lines, then comment lines until the wanted length is reached, then the
    // closing dashes. The length is a minimum: the last line added may overshoot it, and the
    // dashes are not counted.
    std::string Record(int slot) {
        used_.clear();
        std::string text;
        for (const std::string& line : Fields(slot)) text += line + "\r\n";
        std::string comment = category_ == 4 ? Recipe() : std::string();
        // Gives 2 to 5 comment lines, or 1 to 4 for category 4, where the recipe comes first.
        const int comments = (category_ == 4 ? 1 : 2) + Below(4);
        for (int i = 0; i < comments; ++i) {
            std::string line = Sentence();
            // Now and then several sentences on one line, longer than 80 bytes.
            if (Chance(8)) line += Sentence() + Sentence() + Sentence();
            comment += line + "\r\n";
        }
        const int wanted = RecordLength();
        // Only the new line is measured each time, which saves measuring the growing record again.
        for (int length = SjisLength(text + comment); length < wanted;) {
            const std::string line = Sentence() + Sentence() + "\r\n";
            comment += line;
            length += SjisLength(line);
        }
        text += comment;
        text += Chance(3) ? "---\r\n" : "------------------------------\r\n";
        std::optional<std::string> sjis = Utf8ToCp932(text);
        // A text that code page 932 cannot hold becomes an empty line and the dashes, so the slot
        // still has a record and later slots keep their numbers.
        return sjis ? *sjis : std::string("\r\n---\r\n");
    }

private:
    int RecordLength() {
        if (options_.recordBytesMost <= options_.recordBytes) return options_.recordBytes;
        // Both ends are included: 300 and 500 give 300 + Below(201), that is 300 to 500.
        return options_.recordBytes + Below(options_.recordBytesMost - options_.recordBytes + 1);
    }
    // Gives 0 to n - 1; n must be above 0. The sequence of std::mt19937 is fixed by the standard,
    // while the results of std::uniform_int_distribution may differ between libraries.
    int Below(int n) { return static_cast<int>(random_() % static_cast<std::uint32_t>(n)); }
    bool Chance(int oneIn) { return Below(oneIn) == 0; }
    template <typename Span>
    std::string Pick(const Span& pool) {
        return pool[static_cast<std::size_t>(Below(static_cast<int>(pool.size())))];
    }

    // Shift-JIS bytes of a UTF-8 text: ASCII and half-width katakana take
    // one byte, every other character two.
    static int SjisLength(const std::string& utf8) {
        int length = 0;
        for (std::size_t i = 0; i < utf8.size(); i += Utf8Length(static_cast<unsigned char>(utf8[i]))) {
            const auto byte = static_cast<unsigned char>(utf8[i]);
            // Half-width katakana are U+FF61..U+FF9F: EF BD A1 .. EF BE 9F.
            const bool halfWidth = byte == 0xEF && i + 1 < utf8.size() &&
                                   (static_cast<unsigned char>(utf8[i + 1]) == 0xBD ||
                                    static_cast<unsigned char>(utf8[i + 1]) == 0xBE);
            // The condition is the whole `||` expression. For の with CR LF the length is 2 + 1 + 1
            // = 4, although the UTF-8 text has 5 bytes.
            length += byte < 0x80 || halfWidth ? 1 : 2;
        }
        return length;
    }

    std::string Title() {
        const NotePools& p = Pools();
        switch (Below(6)) {
        case 0: return Pick(p.adjectives) + Pick(p.nouns);
        case 1: return Pick(p.nouns) + "の" + Pick(p.nouns);
        case 2: return Pick(p.katakanaWords) + "・" + Pick(p.katakanaWords);
        case 3: return Pick(p.adjectives) + Pick(p.katakanaWords);
        case 4: return Pick(p.nouns) + "へ";
        default: return Pick(p.katakanaWords) + " " + Pick(p.nouns);
        }
    }
    std::string EnglishTitle() {
        const NotePools& p = Pools();
        std::string title = Pick(p.englishWords);
        // Runs down to and including 0, so one to three words are added and a title has two to
        // four.
        for (int i = Below(3); i >= 0; --i) title += " " + Pick(p.englishWords);
        return title;
    }
    std::string Person() {
        const NotePools& p = Pools();
        if (Chance(3)) return Pick(p.foreignNames);
        return Pick(p.familyNames) + (Chance(2) ? "　" : "") + Pick(p.givenNames);
    }
    // Gives 1 to `most` people; the same name may come twice.
    std::string People(int most) {
        std::string people = Person();
        for (int i = Below(most); i > 0; --i) people += "、" + Person();
        return people;
    }
    // Draws 1 to `most` words and drops repeats, so fewer may remain, but the first draw is always
    // kept. The separator is chosen anew for each gap, which mixes both kinds in one line.
    std::string Genres(std::span<const GenreWord> words, int most) {
        std::vector<std::size_t> chosen;
        for (int i = Below(most) + 1; i > 0; --i) {
            const auto word = static_cast<std::size_t>(Below(static_cast<int>(words.size())));
            if (std::find(chosen.begin(), chosen.end(), word) == chosen.end()) chosen.push_back(word);
        }
        std::string genres;
        for (std::size_t word : chosen) {
            if (!genres.empty()) genres += Chance(2) ? "," : "・";
            // The stored words are Shift-JIS and must go back to UTF-8 here, because Record
            // converts the whole text at the end.
            genres += Cp932ToUtf8(words[word].stored);
        }
        return genres;
    }
    // Ingredients and numbered steps in their order, one line each.
    std::string Recipe() {
        const NotePools& p = Pools();
        std::string recipe = "材料：" + Pick(p.ingredients);
        // One to four more, so a recipe lists two to five ingredients.
        for (int i = 1 + Below(4); i > 0; --i) recipe += "、" + Pick(p.ingredients);
        recipe += "\r\n";
        // One number for each possible step: first, middle, perhaps a second middle, last. Another
        // kind of step needs another entry, or the loop below reads past the array.
        const char* const numbers[] = {"１．", "２．", "３．", "４．"};
        std::vector<std::string> steps = {Pick(p.firstSteps), Pick(p.middleSteps)};
        // A second middle step equal to the first is dropped, so no step stands twice in a row
        // here.
        if (std::string more = Pick(p.middleSteps); more != steps.back() && Chance(2)) steps.push_back(more);
        steps.push_back(Pick(p.lastSteps));
        for (std::size_t i = 0; i < steps.size(); ++i) recipe += numbers[i] + steps[i] + "\r\n";
        return recipe;
    }
    // Years run from 1950 to 1996. In the plain style one in ten is empty; otherwise one in 14
    // each is empty, in full-width digits, a full date or year and month, and the other ten are
    // plain.
    std::string Year() {
        const int year = 1950 + Below(47);
        char text[32];
        if (options_.years == YearStyle::Plain) {
            if (Chance(10)) return "";
            std::snprintf(text, sizeof text, "%d", year);
            return text;
        }
        switch (Below(14)) {
        case 0: return "";
        case 1: {
            std::string wide;
            // Each full-width digit is three bytes in UTF-8, so '4' takes the three bytes from
            // position 12.
            for (char digit : std::to_string(year)) wide += std::string("０１２３４５６７８９").substr((digit - '0') * 3, 3);
            return wide;
        }
        // Days stop at 28, so the date exists in every month.
        case 2: std::snprintf(text, sizeof text, "%d.%d.%d", year, 1 + Below(12), 1 + Below(28)); return text;
        case 3: std::snprintf(text, sizeof text, "%d/%02d", year, 1 + Below(12)); return text;
        default: std::snprintf(text, sizeof text, "%d", year); return text;
        }
    }
    // File 3 and slot 7 with letter E give "E0307-" and one random digit.
    std::string Id(char letter, int slot) {
        char text[32];
        std::snprintf(text, sizeof text, "%c%02d%02d-%d", letter, fileNumber_, slot, Below(10));
        return text;
    }
    // A sentence not yet used in this record (as far as the pools allow).
    std::string Sentence() {
        const NotePools& p = Pools();
        std::string sentence;
        // After eight repeats the last sentence is taken anyway, so a small pool cannot hang the
        // loop. The sentence is remembered with its marks still in it, so the same pattern with
        // another name counts as a repeat.
        for (int attempt = 0; attempt < 8; ++attempt) {
            sentence = Chance(3) ? Pick(p.commonSentences) : Pick(p.categorySentences[category_]);
            if (used_.insert(sentence).second) break;
        }
        const auto fill = [&](const char* mark, const std::string& value) {
            const std::size_t at = sentence.find(mark);
            // Replaces the first such mark only; 3 is the length of a mark like {N}.
            if (at != std::string::npos) sentence.replace(at, 3, value);
        };
        // Person and Title are drawn even when the sentence has no mark, so the number of draws
        // does not hinge on finding one.
        fill("{N}", Person());
        fill("{T}", Title());
        return sentence;
    }

    std::vector<std::string> Fields(int slot) {
        const NotePools& p = Pools();
        switch (category_) {
        case 0:
            return {Title(), Chance(3) ? "" : EnglishTitle(), Genres(GenreWords(0), 3), Person(),
                    People(Chance(6) ? 9 : 3), "音楽：" + Person(), Year(), Pick(p.countries),
                    std::to_string(80 + Below(100)) + (Chance(2) ? "分" : ""), Pick(p.studios), Pick(p.media),
                    Pick(p.remarks), Id('E', slot)};
        case 1:
            return {Title(), Chance(4) ? Person() : Pick(p.katakanaWords) + "・バンド", Genres(GenreWords(1), 2),
                    Year(), Id('M', slot)};
        case 2:
            return {Title(), Chance(2) ? "" : Pick(p.nouns) + "をめぐる" + Pick(p.nouns), Genres(GenreWords(2), 3),
                    Person(), Pick(p.publishers), std::to_string(400 + 10 * Below(200)) + (Chance(2) ? "円" : ""),
                    Year(), Pick(p.remarks), Id('B', slot)};
        case 3: {
            char phone[32];
            // Zeros keep the groups at four digits: 3, 12 and 345 give 03-0012-0345.
            std::snprintf(phone, sizeof phone, "0%d-%04d-%04d", 3 + Below(6), Below(10000), Below(10000));
            return {Pick(p.nouns) + (Chance(2) ? "亭" : "館"), Genres(GenreWords(3), 2),
                    Cp932ToUtf8(PrefectureWords()[static_cast<std::size_t>(Below(48))].stored) + Pick(p.cities), phone,
                    std::to_string(1 + Below(9)) + "丁目" + std::to_string(1 + Below(30)) + "番地", Pick(p.access),
                    Pick(p.hours), Pick(p.remarks), Id('T', slot)};
        }
        case 4: return {Pick(p.dishes), Genres(GenreWords(4), 3), Id('C', slot)};
        default: return {Pick(p.triviaTopics), Genres(GenreWords(5), 2), Id('Z', slot)};
        }
    }

    const GeneratorOptions& options_;
    // Sentence patterns already used in the current record; Record empties it for the next one.
    std::set<std::string> used_;
    int category_;
    int fileNumber_;
    std::mt19937 random_;
};

}  // namespace

// A fixed seed and thirteen files. The numbers leave gaps, such as file 2 of category 0, so users
// of the sample also meet absent files.
GeneratorOptions SampleOptions() {
    GeneratorOptions options;
    options.seed = 1995;
    options.files = {{{0, 1, 3}, {0, 2}, {0, 1}, {0, 1}, {0, 1}, {0, 2}}};
    return options;
}

std::vector<std::string> GenerateRecords(const GeneratorOptions& options, int category, int fileNumber) {
    NoteMaker maker(options, category, fileNumber);
    std::vector<std::string> records;
    records.reserve(SlotsPerFile);
    // Slots must be made in order by one maker, since each record starts where the random sequence
    // of the one before it stopped.
    for (int slot = 0; slot < SlotsPerFile; ++slot) records.push_back(maker.Record(slot));
    return records;
}

// `dir` is joined to the name as it stands, so it must end with a separator. The first failed
// write stops the run with `error` set, and files already written stay.
bool GenerateCollection(const std::string& dir, const GeneratorOptions& options, std::string& error) {
    for (int category = 0; category < CategoryTotal; ++category) {
        for (int fileNumber : options.files[category]) {
            char name[16];
            std::snprintf(name, sizeof name, "%s%04d.KRN", Categories[category].prefix, fileNumber);
            const std::string path = dir + name;
            if (!datafile::WriteDataFile(path, GenerateRecords(options, category, fileNumber))) {
                error = "cannot write " + path;
                return false;
            }
        }
    }
    return true;
}

// "0,3-5" gives 0, 3, 4, 5. Order and duplicates are kept, and an empty list gives no numbers
// rather than a failure.
std::optional<std::vector<int>> ParseFileList(std::string_view list) {
    std::vector<int> numbers;
    const auto number = [](std::string_view text) -> std::optional<int> {
        int value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be a number in range, so "3x", an empty item and the second part of
        // "1-2-3" are rejected.
        if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value >= FilesPerCategory)
            return std::nullopt;
        return value;
    };
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        // Nothing is left after a trailing comma, so "1," ends the loop here and counts as "1".
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        const std::size_t dash = item.find('-');
        const auto first = number(item.substr(0, dash));
        // A single number is a range of one, from itself to itself.
        const auto last = dash == std::string_view::npos ? first : number(item.substr(dash + 1));
        if (!first || !last || *last < *first) return std::nullopt;
        for (int n = *first; n <= *last; ++n) numbers.push_back(n);
    }
    return numbers;
}

// Takes a file name prefix in either case, so "zatu" gives 5, or the category's number as one
// digit; -1 for anything else.
int ParseCategory(std::string_view name) {
    for (int category = 0; category < CategoryTotal; ++category) {
        const std::string_view prefix = Categories[category].prefix;
        bool same = name.size() == prefix.size();
        for (std::size_t i = 0; same && i < name.size(); ++i)
            same = std::toupper(static_cast<unsigned char>(name[i])) == prefix[i];
        if (same) return category;
    }
    if (name.size() == 1 && name[0] >= '0' && name[0] < '0' + CategoryTotal) return name[0] - '0';
    return -1;
}

}  // namespace karuno::generator
