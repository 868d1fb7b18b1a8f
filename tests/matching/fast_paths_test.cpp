// The fast fold, the fast blank stripper and the fast term search against
// their plain statements: the row-by-row fold, the byte-by-byte strip and
// the quadratic search, on every short text and on many generated ones.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "matching/fold_table.h"
#include "matching/fold_by_rows.h"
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

// Whether both folds give the same text, into a buffer and in place; the
// caller asserts it, so that a fault stops its test at the first text.
::testing::AssertionResult SameFold(const std::string& text) {
    const std::string fast = FoldedBy(FoldText, text);
    const std::string rows = FoldedBy(FoldTextByRows, text);
    if (fast != rows)
        return ::testing::AssertionFailure() << ::testing::PrintToString(text) << " folds to "
                                             << ::testing::PrintToString(fast) << ", by the rows to "
                                             << ::testing::PrintToString(rows);
    if (FoldedInPlaceBy(FoldText, text) != FoldedInPlaceBy(FoldTextByRows, text))
        return ::testing::AssertionFailure() << ::testing::PrintToString(text) << " folds otherwise in place";
    return ::testing::AssertionSuccess();
}

TEST(FastFoldTest, EqualsTheRowWalkOnEveryTextOfUpToTwoBytes) {
    for (int first = 1; first < 256; ++first) {
        ASSERT_TRUE(SameFold(std::string(1, static_cast<char>(first))));
        for (int second = 1; second < 256; ++second) {
            ASSERT_TRUE(SameFold({static_cast<char>(first), static_cast<char>(second)}));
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
        ASSERT_TRUE(SameFold(text));
    }
}

// Long texts go through the fold 64 bytes at a time, with bytes left as
// they are copied in runs. Each probe below is put at every distance from a
// block's border, behind fillers that are copied (hiragana, kanji, digits),
// that start a run of lead-valued bytes, or that end with a lead byte whose
// trail byte is a lead value too; and each text is cut at every length near
// its end, so that the probe or a lone lead byte meets the terminator.
TEST(FastFoldTest, EqualsTheRowWalkAtEveryPlaceOfABlock) {
    const std::string fillers[] = {
        "\x82\xA0",          // あ: copied
        "\x88\x9F",          // 亜: copied
        "12",                // copied without a lookup
        "\x81\x81",          // ＝: changed, and its trail byte has a lead value
        "\x90\x81",          // a kanji whose trail byte has a lead value
        "\xE0\x40",
    };
    const std::string probes[] = {
        "\x83\x65\x83\x42",  // ティ, a key of two characters
        "\xB3\xDE\xA7",      // ｳﾞｧ, three single bytes
        "\xD1\xBD\xDE",
        "\x83\x94",          // ヴ, which may begin a longer key
        "\x82\x60\x82\xEE",  // hiragana row: Ａ ゐ
        "\x82\x9F\x82\xF1",  // hiragana left as they are
        "\x81\x40 \r\n.",    // removed
        "\x81\x81\x81\x81\x81", // a run of lead values of odd length
        "\x81",               // a lone lead byte
        "\x83",
        "a[b]",
    };
    for (const std::string& filler : fillers) {
        for (const std::string& probe : probes) {
            for (std::size_t shift = 0; shift < 70; ++shift) {
                std::string text;
                if (shift % 2 == 1) text += "A";  // a single byte moves the pairs by one
                while (text.size() < shift) text += filler;
                text += probe;
                while (text.size() < 300) text += filler;
                text += probe;
                for (std::size_t cut = text.size() - 8; cut <= text.size(); ++cut)
                    ASSERT_TRUE(SameFold(text.substr(0, cut)));
            }
        }
    }
}

TEST(FastFoldTest, EqualsTheRowWalkOnLongGeneratedTexts) {
    const std::vector<std::string> pieces = TextPieces();
    // Mostly characters that are left as they are, as in a real record, so
    // that runs of every length stand between the changed ones.
    const std::vector<std::string> plain = {"\x82\xA0", "\x82\xF1", "\x88\x9F", "\x95\x5C", "\xE0\x40", "5", "Z"};
    std::mt19937 random(20261220);
    std::uniform_int_distribution<std::size_t> pickPiece(0, pieces.size() - 1);
    std::uniform_int_distribution<std::size_t> pickPlain(0, plain.size() - 1);
    std::uniform_int_distribution<int> length(0, 700);
    for (int round = 0; round < 3000; ++round) {
        const int changedOneIn = 2 + round % 30;
        std::string text;
        for (int k = length(random); k > 0; --k) {
            if (random() % changedOneIn == 0)
                text += pieces[pickPiece(random)];
            else
                text += plain[pickPlain(random)];
        }
        ASSERT_TRUE(SameFold(text));
    }
}

// The blank stripper as stated: byte by byte, the pair 0x81 0x40 wherever
// its two bytes stand side by side.
std::string StrippedByteByByte(const std::string& text) {
    std::string stripped;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char byte = text[i];
        if (byte == '\r' || byte == '\n' || byte == ' ') continue;
        if (byte == '\x81' && i + 1 < text.size() && text[i + 1] == '\x40') {
            ++i;
            continue;
        }
        stripped.push_back(byte);
    }
    return stripped;
}

// Whether StripBlanks gives the byte-by-byte strip, into a buffer and in
// place; the caller asserts it.
::testing::AssertionResult SameStrip(const std::string& text) {
    const std::string expected = StrippedByteByByte(text);
    std::vector<char> destination(text.size() + 1, '\x7F');
    StripBlanks(destination.data(), text.c_str());
    if (std::string(destination.data()) != expected)
        return ::testing::AssertionFailure() << ::testing::PrintToString(text) << " strips to "
                                             << ::testing::PrintToString(std::string(destination.data()));
    // In place, the bytes behind the new terminator stay as they were.
    std::string inPlace = text;
    StripBlanks(inPlace.data(), inPlace.data());
    std::string expectedBuffer = text;
    expectedBuffer.replace(0, expected.size(), expected);
    if (expected.size() < text.size()) expectedBuffer[expected.size()] = '\0';
    if (inPlace != expectedBuffer)
        return ::testing::AssertionFailure() << ::testing::PrintToString(text) << " strips otherwise in place";
    return ::testing::AssertionSuccess();
}

TEST(FastStripTest, EqualsTheByteByByteStripAtEveryPlaceOfABlock) {
    // Pairs split by a block's border, a pair behind a 0x81, line breaks
    // and blanks at every distance from the border and from the terminator.
    const std::string probes[] = {"\x81\x40", "\x81\x81\x40", "\x40\x81", "\r\n", " ", "\x81", "\x81\x40\x40"};
    for (const std::string& probe : probes) {
        for (std::size_t shift = 0; shift < 140; ++shift) {
            std::string text(shift, 'x');
            text += probe;
            text += std::string(150, 'y');
            text += probe;
            for (std::size_t cut = text.size() - 4; cut <= text.size(); ++cut)
                ASSERT_TRUE(SameStrip(text.substr(0, cut)));
        }
    }
}

TEST(FastStripTest, EqualsTheByteByByteStripOnGeneratedTexts) {
    const std::string alphabet = "\x81\x81\x40\x40\r\n xA\x88\x9F";
    std::mt19937 random(20261221);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 600);
    for (int round = 0; round < 5000; ++round) {
        // From texts full of bytes to leave out to texts with hardly any.
        const int plainRun = round % 40;
        std::string text;
        for (int k = length(random); k > 0; --k) {
            if (plainRun > 0 && random() % (plainRun + 1) != 0)
                text.push_back('z');
            else
                text.push_back(alphabet[pick(random)]);
        }
        ASSERT_TRUE(SameStrip(text));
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
        const bool result = MatchPattern(text.c_str(), pattern.c_str());
        ASSERT_EQ(PreparedPattern(pattern.c_str()).Matches(text.c_str()), result)
            << ::testing::PrintToString(text) << " " << ::testing::PrintToString(pattern);
        if (allFound) {
            ++found;
            ASSERT_TRUE(result) << ::testing::PrintToString(text) << " " << ::testing::PrintToString(pattern);
        } else if (!MayBeRange(pattern)) {
            ASSERT_FALSE(result) << ::testing::PrintToString(text) << " " << ::testing::PrintToString(pattern);
        }
    }
    EXPECT_GT(found, 1000);  // the generator does reach the found side
}

using TermSearch = bool (*)(const char* text, const char* term);

// Texts long enough to be searched 16 start positions at a time; the
// term's own bytes are common, so that most candidates fail in between, and
// a term may stand at every distance from the end. The first text and term
// on which `search` answers otherwise than the quadratic search, or nothing.
std::optional<std::string> FirstLongTextMismatch(TermSearch search) {
    const std::string alphabet = "ABAB,\x83\x5C";
    std::mt19937 random(20261222);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> textLength(0, 200);
    std::uniform_int_distribution<int> termLength(1, 6);
    for (int round = 0; round < 40000; ++round) {
        std::string text;
        for (int k = textLength(random); k > 0; --k) text.push_back(alphabet[pick(random)]);
        std::string term;
        for (int k = termLength(random); k > 0; --k) term.push_back(alphabet[pick(random) % 4]);  // no comma
        if (round % 3 == 0 && !text.empty()) text.replace(random() % text.size(), term.size(), term);
        if (search(text.c_str(), term.c_str()) != QuadraticFind(text.c_str(), term))
            return ::testing::PrintToString(text) + " " + ::testing::PrintToString(term);
    }
    return std::nullopt;
}

TEST(FastMatchTest, FindsTermsInLongTextsAsTheQuadraticSearchDoes) {
    const std::optional<std::string> mismatch = FirstLongTextMismatch(MatchPattern);
    EXPECT_FALSE(mismatch.has_value()) << *mismatch;
    // A planted fault, a search that never tries the last place a term can
    // start at, shows.
    EXPECT_TRUE(FirstLongTextMismatch([](const char* text, const char* term) {
                    const std::string cut(text, std::strlen(text) - (*text != '\0' ? 1 : 0));
                    return MatchPattern((cut + std::string(1, '\x01')).c_str(), term);
                }).has_value());
}

using StrippedMatch = bool (*)(char* text, const char* pattern);

// Generated texts in which the bytes the stripper leaves out stand between
// the bytes of terms (pairs 0x81 0x40 and lone halves of them), patterns
// with commas and ranges: the first text and pattern on which `match`
// answers otherwise than stripping and then matching, or nothing. Counts
// in `found` the cases that match.
std::optional<std::string> FirstStrippedMismatch(StrippedMatch match, int& found) {
    const std::string textBytes = "AB1-/\x81\x40\x81\x40 \r\n,9";
    const std::string patternBytes = "AB1-,\x81\x40 9";
    std::mt19937 random(20261223);
    std::uniform_int_distribution<std::size_t> pickText(0, textBytes.size() - 1);
    std::uniform_int_distribution<std::size_t> pickPattern(0, patternBytes.size() - 1);
    std::uniform_int_distribution<int> textLength(0, 150);
    std::uniform_int_distribution<int> patternLength(1, 6);
    found = 0;
    for (int round = 0; round < 100000; ++round) {
        std::string text;
        for (int k = textLength(random); k > 0; --k) text.push_back(textBytes[pickText(random)]);
        std::string pattern;
        for (int k = patternLength(random); k > 0; --k) pattern.push_back(patternBytes[pickPattern(random)]);

        std::string stripped = text;
        StripBlanks(stripped.data(), stripped.data());
        const bool expected = MatchPattern(stripped.c_str(), pattern.c_str());
        std::string unstripped = text;
        if (match(unstripped.data(), pattern.c_str()) != expected)
            return ::testing::PrintToString(text) + " " + ::testing::PrintToString(pattern);
        found += expected ? 1 : 0;
    }
    return std::nullopt;
}

TEST(FastMatchTest, MatchesUnstrippedTextsAsStrippingFirstDoes) {
    int found = 0;
    const std::optional<std::string> mismatch = FirstStrippedMismatch(MatchStrippedText, found);
    EXPECT_FALSE(mismatch.has_value()) << *mismatch;
    EXPECT_GT(found, 10000);  // the generator does reach the found side
}

// Each term of the pattern by ContainsStripped (a range as MatchStrippedText
// reads it), for comparing with stripping first.
bool EveryTermContainedStripped(char* text, const char* pattern) {
    if (ReadRange(pattern)) return MatchStrippedText(text, pattern);
    return EveryTerm(pattern, [&](std::string_view term) { return ContainsStripped(text, term); });
}

TEST(FastMatchTest, AWordIsFoundInUnstrippedTextsAsStrippingFirstFindsIt) {
    int found = 0;
    const std::optional<std::string> mismatch = FirstStrippedMismatch(EveryTermContainedStripped, found);
    EXPECT_FALSE(mismatch.has_value()) << *mismatch;
    EXPECT_GT(found, 10000);
}

// The anchor byte chosen from counts of the text searched, whichever byte
// they make the rarest, gives the same answers: counts of the text itself,
// and the same counts turned upside down so that the commonest byte is
// looked for.
TEST(FastMatchTest, AnAnchorChosenFromByteCountsGivesTheSameAnswers) {
    const StrippedMatch byCounts[] = {
        [](char* text, const char* pattern) {
            return StrippedPatternSearch(pattern, CountBytes(text)).Matches(text);
        },
        [](char* text, const char* pattern) {
            ByteCounts counts = CountBytes(text);
            for (std::uint32_t& count : counts) count = 1000 - count;
            return StrippedPatternSearch(pattern, counts).Matches(text);
        },
    };
    for (StrippedMatch match : byCounts) {
        int found = 0;
        const std::optional<std::string> mismatch = FirstStrippedMismatch(match, found);
        EXPECT_FALSE(mismatch.has_value()) << *mismatch;
    }
}

// Faults planted on purpose, each one a way the stripped match could go
// wrong, must show in the comparison: that the texts reach them is what
// makes the comparison above worth anything.
TEST(FastMatchTest, TheComparisonCatchesPlantedFaults) {
    const StrippedMatch faults[] = {
        // forgets the bytes left out: terms broken by a line end are missed
        [](char* text, const char* pattern) { return MatchPattern(text, pattern); },
        // forgets the ideographic space
        [](char* text, const char* pattern) {
            std::string kept;
            for (const char* p = text; *p != '\0'; ++p)
                if (*p != ' ' && *p != '\r' && *p != '\n') kept.push_back(*p);
            return MatchPattern(kept.c_str(), pattern);
        },
        // finds a term only where it stands unbroken in the text
        [](char* text, const char* pattern) {
            std::string copy = text;
            return MatchStrippedText(copy.data(), pattern) && std::strstr(text, pattern) != nullptr;
        },
    };
    for (StrippedMatch fault : faults) {
        int found = 0;
        EXPECT_TRUE(FirstStrippedMismatch(fault, found).has_value());
    }
}

}  // namespace
}  // namespace karuno
