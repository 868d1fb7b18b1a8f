// Folding, blank stripping and matching over about 2 MB of generated note
// text, record by record as the whole-text search does it: the fast fold
// beside the row-by-row fold it must equal.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "matching/fold_by_rows.h"
#include "matching/fold_text.h"
#include "matching/match_pattern.h"
#include "text/cp932.h"

namespace {

std::string Cp932(const char* utf8) {
    auto bytes = karuno::Utf8ToCp932(utf8);
    if (!bytes) std::abort();
    return *bytes;
}

// Records of about 2 KB: Japanese prose with katakana loan words in both
// widths, full-width and ASCII digits and letters, brackets and line breaks.
std::vector<std::string> NoteRecords() {
    const char* words[] = {
        "映画", "監督", "主演", "音楽", "脚本", "原作", "感想", "とても", "面白かった", "です。",
        "ヴァイオリン", "パーティー", "コンピュータ", "ｶﾞｯｺｳ", "ﾊﾟｰﾃｨｰ", "ミュージカル", "ジョンソン",
        "１９９５年", "1993/04/01", "Mr. Smith", "ＳＦ", "「ロック」", "（株）", "、", "　", " ",
        "齋藤", "國寶", "東京タワー", "物語", "の", "が", "を", "に", "は", "歌謡曲", "\r\n",
    };
    std::vector<std::string> pieces;
    for (const char* word : words) pieces.push_back(Cp932(word));

    std::mt19937 random(1995);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::vector<std::string> records;
    std::size_t total = 0;
    while (total < 2'000'000) {
        std::string record;
        while (record.size() < 2000) record += pieces[pick(random)];
        total += record.size();
        records.push_back(std::move(record));
    }
    return records;
}

const std::vector<std::string>& Records() {
    static const std::vector<std::string> records = NoteRecords();
    return records;
}

std::size_t TotalBytes() {
    std::size_t total = 0;
    for (const std::string& record : Records()) total += record.size();
    return total;
}

template <void (*Prepare)(char*, const char*)>
void BM_Prepare(benchmark::State& state) {
    std::vector<char> buffer(60000);
    for (auto _ : state) {
        for (const std::string& record : Records()) {
            Prepare(buffer.data(), record.c_str());
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TotalBytes()));
}

BENCHMARK(BM_Prepare<karuno::FoldText>)->Name("FoldText");
BENCHMARK(BM_Prepare<karuno::FoldTextByRows>)->Name("FoldTextByRows");
BENCHMARK(BM_Prepare<karuno::StripBlanks>)->Name("StripBlanks");

// The fuzzy whole-text search's work per record: fold, then match a folded
// pattern (found in most records, or in none, which scans every record whole).
void BM_FoldAndMatch(benchmark::State& state, const char* patternUtf8) {
    std::string pattern = Cp932(patternUtf8);
    karuno::FoldText(pattern.data(), pattern.data());
    std::vector<char> buffer(60000);
    for (auto _ : state) {
        int hits = 0;
        for (const std::string& record : Records()) {
            karuno::FoldText(buffer.data(), record.c_str());
            hits += karuno::MatchPattern(buffer.data(), pattern.c_str());
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TotalBytes()));
}

BENCHMARK_CAPTURE(BM_FoldAndMatch, found, "バイオリン,パーチー");
BENCHMARK_CAPTURE(BM_FoldAndMatch, missing, "オーケストラ");

// The plain whole-text search's work per record: strip, then match.
void BM_StripAndMatch(benchmark::State& state, const char* patternUtf8) {
    const std::string pattern = Cp932(patternUtf8);
    std::vector<char> buffer(60000);
    for (auto _ : state) {
        int hits = 0;
        for (const std::string& record : Records()) {
            karuno::StripBlanks(buffer.data(), record.c_str());
            hits += karuno::MatchPattern(buffer.data(), pattern.c_str());
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TotalBytes()));
}

BENCHMARK_CAPTURE(BM_StripAndMatch, found, "東京タワー");
BENCHMARK_CAPTURE(BM_StripAndMatch, missing, "オーケストラ");

}  // namespace
