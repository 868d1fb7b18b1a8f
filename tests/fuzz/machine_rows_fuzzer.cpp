// Records and memos of arbitrary bytes through krn's rows for other
// programs: list --format jsonl and tsv, export as JSON Lines and CSV, in
// UTF-8 and with --sjis. Whatever the fields hold, every JSON Lines row is
// one JSON object with every column, every TSV row and every CSV record
// has the columns of its header, and the rows hold whole characters only
// (valid UTF-8; with --sjis no lead byte without its trail byte, which a
// reader would pair with the quote, tab or line end after it).
//
// Input: one byte choosing the category (its value modulo 6) and the
// encoding (--sjis when the value divided by 6 is odd), one byte giving
// the length of the memo bytes (the first entries of the data file's memo
// block, as they are), those bytes, then records: a length byte (times
// four) and that many bytes of record text each, to which an end line is
// added.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "collection/data_file.h"
#include "collection/memo_store.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/run_krn.h"
#include "collection/data_file_bytes.h"
#include "tools/krn/krn.h"

namespace karuno {
namespace {

enum class Encoding { Utf8, Sjis };

// The byte ranges of Shift-JIS (code page 932), written out here rather
// than taken from the code under test.
bool SjisLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool SjisTrail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }
bool Continuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

// The size of the whole character at text[i], or 0 when it is broken.
std::size_t CharacterAt(std::string_view text, std::size_t i, Encoding encoding) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) return 1;
    const auto at = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0; };
    if (encoding == Encoding::Sjis) return !SjisLead(b) ? 1 : SjisTrail(at(1)) ? 2 : 0;
    std::size_t size = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (b >= 0xC2 && b <= 0xDF) size = 2;
    else if (b >= 0xE0 && b <= 0xEF) size = 3, low = b == 0xE0 ? 0xA0 : 0x80, high = b == 0xED ? 0x9F : 0xBF;
    else if (b >= 0xF0 && b <= 0xF4) size = 4, low = b == 0xF0 ? 0x90 : 0x80, high = b == 0xF4 ? 0x8F : 0xBF;
    if (size == 0 || at(1) < low || at(1) > high) return 0;
    for (std::size_t k = 2; k < size; ++k)
        if (!Continuation(at(k))) return 0;
    return size;
}

bool WholeCharacters(std::string_view text, Encoding encoding) {
    for (std::size_t i = 0, step = 0; i < text.size(); i += step)
        if ((step = CharacterAt(text, i, encoding)) == 0) return false;
    return true;
}

// A strict reader of one JSON Lines row: an object of string keys and
// values that are strings, numbers, true, false or null.
class JsonRow {
public:
    JsonRow(std::string_view line, Encoding encoding) : s_(line), encoding_(encoding) {}

    // The number of members, or -1 when the line is not one JSON object.
    int Members() {
        int members = 0;
        if (!Take('{')) return -1;
        if (!Take('}')) {
            do {
                if (!String() || !Take(':') || !Value()) return -1;
                ++members;
            } while (Take(','));
            if (!Take('}')) return -1;
        }
        Blanks();
        return i_ == s_.size() ? members : -1;
    }

private:
    void Blanks() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
    }
    bool Take(char c) {
        Blanks();
        if (i_ < s_.size() && s_[i_] == c) return ++i_, true;
        return false;
    }
    bool Word(std::string_view word) {
        if (s_.substr(i_, word.size()) != word) return false;
        i_ += word.size();
        return true;
    }
    bool String() {
        if (!Take('"')) return false;
        while (i_ < s_.size()) {
            const auto c = static_cast<unsigned char>(s_[i_]);
            if (c == '"') return ++i_, true;
            if (c < 0x20) return false;
            if (c == '\\') {
                const char e = i_ + 1 < s_.size() ? s_[i_ + 1] : '\0';
                if (std::string_view("\"\\/bfnrt").find(e) != std::string_view::npos && e != '\0') {
                    i_ += 2;
                } else if (e == 'u' && i_ + 6 <= s_.size() &&
                           s_.substr(i_ + 2, 4).find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos) {
                    i_ += 6;
                } else {
                    return false;
                }
                continue;
            }
            const std::size_t step = CharacterAt(s_, i_, encoding_);
            if (step == 0) return false;
            i_ += step;
        }
        return false;
    }
    bool Number() {
        Word("-");
        const std::size_t start = i_;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
        return i_ > start && (s_[start] != '0' || i_ == start + 1);
    }
    bool Value() {
        Blanks();
        if (i_ >= s_.size()) return false;
        if (s_[i_] == '"') return String();
        return Word("true") || Word("false") || Word("null") || Number();
    }

    std::string_view s_;
    Encoding encoding_;
    std::size_t i_ = 0;
};

// The lines of `text`, each ended by `end`; false when the text does not
// end with it.
bool SplitLines(std::string_view text, std::string_view end, std::vector<std::string_view>& lines) {
    lines.clear();
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t stop = text.find(end, start);
        if (stop == std::string_view::npos) return false;
        lines.push_back(text.substr(start, stop - start));
        start = stop + end.size();
    }
    return true;
}

void CheckJsonLines(std::string_view out, Encoding encoding, int columns, std::size_t rows) {
    std::vector<std::string_view> lines;
    FUZZ_REQUIRE(SplitLines(out, "\n", lines));
    FUZZ_REQUIRE(lines.size() == rows);
    for (std::string_view line : lines) {
        FUZZ_REQUIRE(WholeCharacters(line, encoding));
        FUZZ_REQUIRE(JsonRow(line, encoding).Members() == columns);
    }
}

void CheckTsv(std::string_view out, Encoding encoding, std::size_t rows) {
    std::vector<std::string_view> lines;
    FUZZ_REQUIRE(SplitLines(out, "\n", lines));
    FUZZ_REQUIRE(lines.size() == rows + 1);  // the header first
    const auto tabs = [](std::string_view line) { return std::count(line.begin(), line.end(), '\t'); };
    for (std::string_view line : lines) {
        FUZZ_REQUIRE(WholeCharacters(line, encoding));
        FUZZ_REQUIRE(line.find('\r') == std::string_view::npos);
        FUZZ_REQUIRE(tabs(line) == tabs(lines[0]));
    }
}

// CSV records (CR LF after each, quoted fields may hold anything with
// quotes doubled): each has the header's number of fields.
void CheckCsv(std::string_view out, Encoding encoding, std::size_t rows) {
    FUZZ_REQUIRE(WholeCharacters(out, encoding));
    std::vector<int> fields;
    int count = 1;
    bool quoted = false;
    for (std::size_t i = 0; i < out.size(); i += CharacterAt(out, i, encoding)) {
        const char c = out[i];
        if (quoted) {
            if (c == '"' && i + 1 < out.size() && out[i + 1] == '"') ++i;
            else if (c == '"') quoted = false;
        } else if (c == '"') {
            FUZZ_REQUIRE(i == 0 || out[i - 1] == ',' || out[i - 1] == '\n');  // quotes open a field
            quoted = true;
        } else if (c == ',') {
            ++count;
        } else if (c == '\r') {
            FUZZ_REQUIRE(i + 1 < out.size() && out[i + 1] == '\n');
            fields.push_back(count);
            count = 1;
            ++i;
        } else {
            FUZZ_REQUIRE(c != '\n');
        }
    }
    FUZZ_REQUIRE(!quoted && count == 1);
    FUZZ_REQUIRE(fields.size() == rows + 1);
    for (int f : fields) FUZZ_REQUIRE(f == fields[0]);
}

std::string RunKrn(std::vector<std::string> args, bool sjis) {
    if (sjis) args.push_back("--sjis");
    const fuzzing::KrnRun run = fuzzing::RunKrn(args);
    if (run.code != krn::ExitDone) std::fprintf(stderr, "%s", run.err.c_str());
    FUZZ_REQUIRE(run.code == krn::ExitDone);
    return run.out;
}

}  // namespace
}  // namespace karuno

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Whatever krn would keep between runs stays in the scratch directory.
    ::setenv("XDG_CACHE_HOME", (karuno::fuzzing::Scratch().path() + "cache").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace karuno;
    fuzzing::FuzzInput input(data, size);
    const std::uint8_t choice = input.Byte();
    const int category = choice % CategoryTotal;
    const bool sjis = (choice / CategoryTotal) % 2 == 1;
    const std::string memos = input.Bytes(input.Byte());
    std::vector<std::string> records;
    while (records.size() < SlotsPerFile) {
        const std::size_t length = static_cast<std::size_t>(input.Byte()) * 4;
        std::string text = input.Bytes(length);
        if (text.empty() && length > 0) break;
        records.push_back(text + "\r\n---\r\n");
    }
    while (records.size() < SlotsPerFile) records.push_back("---\r\n");

    const std::string dir = fuzzing::Scratch().path() + "collection/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    testing::WriteFileBytes(DataFilePath(dir, category, 0), datafile::BuildDataFile(records));
    std::string memoFile(MemoMapSize, '\xFF');
    memoFile[0] = memoFile[1] = '\0';  // data file 0 has block 0
    memoFile += memos;
    memoFile.resize(MemoMapSize + MemoBlockSize, '\0');
    testing::WriteFileBytes(MemoFilePath(dir, category), memoFile);

    const std::string prefix = Categories[category].prefix;
    const int exportColumns = Categories[category].fieldCount + 3;  // serial, the fields, comment, memo
    const Encoding encoding = sjis ? Encoding::Sjis : Encoding::Utf8;
    // Every slot, so that the rows are 100 whatever the records hold.
    CheckJsonLines(RunKrn({"list", dir, prefix, "--format", "jsonl", "--all-slots"}, sjis), encoding, 6, SlotsPerFile);
    CheckTsv(RunKrn({"list", dir, prefix, "--format", "tsv", "--all-slots"}, sjis), encoding, SlotsPerFile);
    CheckJsonLines(RunKrn({"export", dir, prefix, "--all-slots"}, sjis), encoding, exportColumns, SlotsPerFile);
    CheckCsv(RunKrn({"export", dir, prefix, "--format", "csv", "--all-slots"}, sjis), encoding, SlotsPerFile);
    return 0;
}
