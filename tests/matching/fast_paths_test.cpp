// The fast fold and the fast term search against their plain statements:
// the row-by-row fold and the quadratic search, on every short text and on
// many generated ones.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "matching/fold_table.h"
#include "matching/fold_text.h"
#include "matching/match_pattern.h"

namespace karuno {
namespace {

std::string FoldedBy(void (*fold)(char*, const char*), const std::string& text) {
    std::vector<char> destination(text.size() + 1, '\x7F');
    fold(destination.data(), text.c_str());
    return destination.data();
}

std::string FoldedInPlaceBy(void (*fold)(char*, const char*), std::string text) {
    fold(text.data(), text.data());
    return text;  // the whole buffer: the tail behind the terminator too
}

void ExpectSameFold(const std::string& text) {
    ASSERT_EQ(FoldedBy(FoldText, text), FoldedBy(FoldTextByRows, text)) << ::testing::PrintToString(text);
    ASSERT_EQ(FoldedInPlaceBy(FoldText, text), FoldedInPlaceBy(FoldTextByRows, text))
        << ::testing::PrintToString(text);
}

TEST(FastFoldTest, EqualsTheRowWalkOnEveryTextOfUpToTwoBytes) {
    for (int first = 1; first < 256; ++first) {
        ExpectSameFold(std::string(1, static_cast<char>(first)));
        for (int second = 1; second < 256; ++second) {
            ExpectSameFold({static_cast<char>(first), static_cast<char>(second)});
        }
    }
}

// Pieces that generated texts are made of: every key of the table and each
// of its beginnings, kana of both widths, blanks and line breaks, kanji,
// ASCII, any byte, and lead bytes that lose their second byte.
std::vector<std::string> TextPieces() {
    std::vector<std::string> pieces;
    for (std::span<const FoldRow> section : FoldTable) {
        for (const FoldRow& row : section) {
            for (std::size_t length = 1; length <= row.keyLength; ++length) {
                pieces.emplace_back(reinterpret_cast<const char*>(row.key), length);
            }
        }
    }
    for (int trail = 0x40; trail <= 0x96; ++trail) pieces.push_back({'\x83', static_cast<char>(trail)});
    for (int trail = 0x9F; trail <= 0xF1; ++trail) pieces.push_back({'\x82', static_cast<char>(trail)});
    for (int kana = 0xA1; kana <= 0xDF; ++kana) pieces.push_back({static_cast<char>(kana)});
    for (const char* piece : {" ", "  ", "\r\n", "\n", "\r", "\x81\x40", "\t", "\x88\x9F", "\x95\x5C",
                              "\xE0\x40", "\xFC\xFC", "1995", "/", "-", ",", "abc", "XYZ", "."}) {
        pieces.emplace_back(piece);
    }
    for (int lead : {0x81, 0x82, 0x83, 0x88, 0x9A, 0xE0, 0xE3, 0xFF}) pieces.push_back({static_cast<char>(lead)});
    return pieces;
}

TEST(FastFoldTest, EqualsTheRowWalkOnGeneratedTexts) {
    const std::vector<std::string> pieces = TextPieces();
    std::mt19937 random(20240601);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> anyByte(1, 255);
    std::uniform_int_distribution<int> length(0, 120);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int count = length(random);
        for (int k = 0; k < count; ++k) {
            if (random() % 8 == 0) {
                text.push_back(static_cast<char>(anyByte(random)));
            } else {
                text += pieces[pick(random)];
            }
        }
        ExpectSameFold(text);
    }
}

// The term search as stated: every start position compared afresh.
bool QuadraticFind(const char* text, const std::string& term) {
    if (term.empty()) return false;
    for (std::size_t p = 0; text[p] != '\0'; ++p) {
        std::size_t k = 0;
        while (k < term.size() && text[p + k] == term[k]) ++k;
        if (k == term.size()) return true;
    }
    return false;
}

bool QuadraticAllTermsFound(const char* text, const std::string& pattern) {
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        if (end < pattern.size()) ++end;  // the first byte belongs to the term
        while (end < pattern.size() && pattern[end] != ',') ++end;
        if (!QuadraticFind(text, pattern.substr(start, end - start))) return false;
        if (end == pattern.size()) return true;
        start = end + 1;
    }
}

// Digits with one minus sign: the patterns whose answer may come from the
// numeric range instead of the terms.
bool MayBeRange(const std::string& pattern) {
    int minus = 0;
    for (char byte : pattern) {
        if (byte == '-') {
            ++minus;
        } else if (byte < '0' || byte > '9') {
            return false;
        }
    }
    return minus == 1;
}

TEST(FastMatchTest, FindsTermsAsTheQuadraticSearchDoes) {
    // A small alphabet makes partial matches, repeats and commas common.
    const std::string alphabet = "AAB,,1-\x83\x5C\x95\x40";
    std::mt19937 random(19951224);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> textLength(0, 40);
    std::uniform_int_distribution<int> patternLength(0, 7);
    int found = 0;
    for (int round = 0; round < 100000; ++round) {
        std::string text;
        for (int k = textLength(random); k > 0; --k) text.push_back(alphabet[pick(random)]);
        std::string pattern;
        for (int k = patternLength(random); k > 0; --k) pattern.push_back(alphabet[pick(random)]);

        const bool allFound = QuadraticAllTermsFound(text.c_str(), pattern);
        const int result = MatchPattern(text.c_str(), pattern.c_str());
        if (allFound) {
            ++found;
            ASSERT_EQ(result, 1) << ::testing::PrintToString(text) << " " << ::testing::PrintToString(pattern);
        } else if (!MayBeRange(pattern)) {
            ASSERT_EQ(result, 0) << ::testing::PrintToString(text) << " " << ::testing::PrintToString(pattern);
        }
    }
    EXPECT_GT(found, 1000);  // the generator does reach the found side
}

}  // namespace
}  // namespace karuno
