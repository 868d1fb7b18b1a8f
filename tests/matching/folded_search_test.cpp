// The fuzzy match by stretches against its plain statement, folding the
// whole text and matching it, on many generated texts: short ones made of
// every key of the table and every byte, and long ones in which the
// stretches meet the budget and the text is folded whole.
#include "matching/folded_search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "matching/fold_table.h"
#include "matching/fold_by_rows.h"
#include "matching/fold_text.h"
#include "matching/match_pattern.h"
#include "tests/support/sjis.h"

namespace karuno {
namespace {

using testing::Sjis;

std::string Folded(const std::string& text) {
    std::string out(text.size() + 1, '\0');
    FoldTextByRows(out.data(), text.c_str());
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Every key of the table and each of its beginnings, kana and kanji, blanks
// and line ends, lone lead bytes, and single bytes of every value but zero.
std::vector<std::string> Pieces() {
    std::vector<std::string> pieces;
    for (std::span<const FoldRow> section : FoldTable)
        for (const FoldRow& row : section)
            for (std::size_t length = 1; length <= row.keyLength; ++length)
                pieces.emplace_back(reinterpret_cast<const char*>(row.key), length);
    for (const char* utf8 : {"字幕", "映画", "ロック", "ｶﾞｯｺｳ", "ひらがな", "東京", "、", "。", "ー", "原作"})
        pieces.push_back(Sjis(utf8));
    for (const char* plain : {" ", "  ", "\r\n", "\n", ".", "SF", "sf", "1995", "-", ","}) pieces.emplace_back(plain);
    for (int byte = 1; byte < 256; ++byte) pieces.emplace_back(1, static_cast<char>(byte));
    // Long runs that fold to nothing, so that a term's bytes stand far apart.
    for (int copies = 0; copies < 8; ++copies) {
        pieces.push_back(std::string(40, ' '));
        pieces.push_back(Sjis("。。。。。。。。。。\r\n\r\n\r\n\r\n\r\n"));
    }
    return pieces;
}

// The fuzzy match under test: the text and the folded pattern to its answer.
using FuzzyMatch = std::function<bool(std::string text, const std::string& pattern)>;

bool ByStretches(std::string text, const std::string& pattern) {
    const std::string unchanged = text;
    FoldedPatternSearch search(pattern.c_str());
    const bool matched = search.Matches(text.data(), text.size());
    // The text is left as it was or folded in place.
    EXPECT_TRUE(text == unchanged || std::string(text.c_str()) == Folded(unchanged));
    return matched;
}

// The first generated case on which `match` answers otherwise than folding
// and matching, or nothing; `found` counts the cases that match.
std::optional<std::string> FirstMismatch(const FuzzyMatch& match, int rounds, int pieceCount, int& found) {
    const std::vector<std::string> pieces = Pieces();
    std::mt19937 random(20261224);
    found = 0;
    for (int round = 0; round < rounds; ++round) {
        std::string text;
        const int count = 1 + static_cast<int>(random() % static_cast<unsigned>(pieceCount));
        for (int k = 0; k < count; ++k) text += pieces[random() % pieces.size()];
        const std::string folded = Folded(text);
        // One to three terms, mostly cut out of the folded text, some made of
        // any pieces folded; now and then a range.
        std::string pattern;
        if (round % 50 == 0) {
            pattern = "1990-1995";
        } else {
            const int terms = 1 + static_cast<int>(random() % 3);
            for (int t = 0; t < terms; ++t) {
                std::string term;
                if (!folded.empty() && random() % 4 != 0) {
                    const std::size_t length = 1 + random() % std::min<std::size_t>(8, folded.size());
                    term = folded.substr(random() % (folded.size() - length + 1), length);
                } else {
                    term = Folded(pieces[random() % pieces.size()] + pieces[random() % pieces.size()]);
                }
                if (t > 0) pattern += ',';
                pattern += term;
            }
        }
        if (pattern.empty()) continue;
        const bool expected = MatchPattern(folded.c_str(), pattern.c_str());
        found += expected ? 1 : 0;
        if (match(text, pattern) != expected)
            return ::testing::PrintToString(text) + " / " + ::testing::PrintToString(pattern);
    }
    return std::nullopt;
}

TEST(FoldedPatternSearch, MatchesAsFoldingWholeDoesOnShortTexts) {
    int found = 0;
    const std::optional<std::string> mismatch = FirstMismatch(ByStretches, 60000, 40, found);
    EXPECT_FALSE(mismatch.has_value()) << *mismatch;
    EXPECT_GT(found, 20000);  // the generator does reach the found side
}

TEST(FoldedPatternSearch, MatchesAsFoldingWholeDoesOnLongTexts) {
    int found = 0;
    const std::optional<std::string> mismatch = FirstMismatch(ByStretches, 3000, 600, found);
    EXPECT_FALSE(mismatch.has_value()) << *mismatch;
    EXPECT_GT(found, 1000);
}

// Sources chosen by the counts of the text searched give the same answers.
TEST(FoldedPatternSearch, MatchesAsFoldingWholeDoesWithSourcesChosenFromByteCounts) {
    int found = 0;
    const std::optional<std::string> mismatch = FirstMismatch(
        [](std::string text, const std::string& pattern) {
            FoldedPatternSearch search(pattern.c_str(), CountBytes(text));
            return search.Matches(text.data(), text.size());
        },
        20000, 40, found);
    EXPECT_FALSE(mismatch.has_value()) << *mismatch;
}

// Faults planted on purpose must show in the comparison.
TEST(FoldedPatternSearch, TheComparisonCatchesPlantedFaults) {
    const FuzzyMatch faults[] = {
        // a stretch begun one byte late, inside a character
        [](std::string text, const std::string& pattern) {
            return !text.empty() && MatchPattern(Folded(text.substr(1)).c_str(), pattern.c_str());
        },
        // the term looked for where only copied characters wrote it
        [](std::string text, const std::string& pattern) {
            return std::string(text).find(pattern) != std::string::npos;
        },
        // a stretch ended one byte early
        [](std::string text, const std::string& pattern) {
            return !text.empty() && MatchPattern(Folded(text.substr(0, text.size() - 1)).c_str(), pattern.c_str());
        },
    };
    for (const FuzzyMatch& fault : faults) {
        int found = 0;
        EXPECT_TRUE(FirstMismatch(fault, 60000, 40, found).has_value());
    }
}

}  // namespace
}  // namespace karuno
