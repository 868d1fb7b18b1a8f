// The pattern matcher and the blank stripper on the cases that show their
// rules: terms at commas, the numeric range with its 16-bit counting, and
// which bytes StripBlanks leaves out.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "matching/match_pattern.h"
#include "tests/support/sjis.h"

namespace karuno {
namespace {

using testing::Sjis;

struct MatchCase {
    std::string text;
    std::string pattern;
    bool result;
    const char* why;
};

TEST(MatchPatternTest, DecidesTermsAndRanges) {
    const MatchCase cases[] = {
        {Sjis("ﾎﾗ-,SF"), "SF", true, "term found"},
        {Sjis("ﾎﾗ-,SF"), Sjis("SF,ﾎﾗ-"), true, "both terms found, in either order"},
        {Sjis("ﾎﾗ-,SF"), Sjis("SF,ｱﾆﾒ"), false, "second term missing; not a range"},
        {"1993", "1990-1995", true, "in the range"},
        {"1993/04", "1990-1995", true, "the number ends at the solidus"},
        {"1996", "1990-1995", false, "above the high bound"},
        {Sjis("1993年"), "1990-1995", false, "a kanji is neither digit nor end"},
        {"1995\n", "1990-", true, "open high bound; the line feed ends the number"},
        {"12a", "-", false, "not a number"},
        {"/12", "-1995", true, "a text that starts with a solidus reads as 0"},
        {"70000", "4000-5000", true, "70000 keeps its low 16 bits, 4464"},
        {"5", "5-3", false, "low bound above the high bound"},
        {"1990-1995", "1990-1995", true, "found as a substring first"},
        {"2012", "12", true, "a plain number is a substring test"},
        {"aab", "ab", true, "the search restarts one byte further"},
        {"abc", "abc,", false, "the empty last term is never found"},
        {",abc", ",abc", true, "a leading comma belongs to the term"},
        {"a,b", "a,,b", true, "the second comma belongs to the term ,b"},
        {"", "abc", false, "the empty text holds no term"},
        {"", "1-", false, "the empty text is not a number"},
        {"abc", "", false, "the empty pattern is never found"},
        // More of the range's reading.
        {"\n12", "-", false, "a text that starts with a line feed is not a number"},
        {"12\r", "1-20", false, "a carriage return does not end the number"},
        {" 12", "1-20", false, "blanks are not skipped"},
        {"65535", "65535-", true, "the largest 16-bit value"},
        {"65536", "-0", true, "65536 wraps to 0"},
        {"5", "1-2-3", false, "a second minus sign is no digit"},
        {"5", "1,2-9", false, "a comma makes it no range"},
        {"5", "a-9", false, "a letter in the low bound"},
        {"5", "55", false, "no minus sign, no range"},
        {"0", "-", true, "the bound 0..65535 holds every number"},
        // Bytes, not characters: 0x5C is the second byte of 表.
        {"\x95\x5C", "\x5C", true, "found across a character boundary"},
        {"abc", ",", false, "a lone comma is a term of its own"},
        {"a,c", ",", true, "and is found as a comma"},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(MatchPattern(c.text.c_str(), c.pattern.c_str()), c.result)
            << c.why << " (text \"" << c.text << "\", pattern \"" << c.pattern << "\")";
    }
}

// The one division of patterns into terms, shared by the matcher and by the
// fuzzy search's filter.
TEST(MatchPatternTest, DividesPatternsIntoTermsAtCommas) {
    struct TermsCase {
        const char* pattern;
        std::vector<std::string> terms;
    };
    const TermsCase cases[] = {
        {"SF", {"SF"}},
        {"SF,AB", {"SF", "AB"}},
        {"abc,", {"abc", ""}},
        {",abc", {",abc"}},
        {"a,,b", {"a", ",b"}},
        {",", {","}},
        {",,", {",", ""}},
        {"", {""}},
    };
    for (const TermsCase& c : cases) {
        std::vector<std::string> terms;
        EXPECT_TRUE(EveryTerm(c.pattern, [&terms](std::string_view term) {
            terms.emplace_back(term);
            return true;
        }));
        EXPECT_EQ(terms, c.terms) << c.pattern;
    }
    int visited = 0;
    EXPECT_FALSE(EveryTerm("a,b,c", [&visited](std::string_view) { return ++visited < 2; }));
    EXPECT_EQ(visited, 2);  // stops at the first term turned down
}

struct StripCase {
    std::string text;
    std::string stripped;
};

TEST(StripBlanksTest, LeavesOutLineBreaksAndBlanksOnly) {
    const StripCase cases[] = {
        {"Mr. Smith\r\n", "Mr.Smith"},
        {Sjis("東京　タワー"), Sjis("東京タワー")},
        {" \r\n \n\r ", ""},
        {"", ""},
        {Sjis("ａｂ．Ｃ"), Sjis("ａｂ．Ｃ")},        // case, full stops, full width kept
        {"\x81\x81\x40", "\x81"},                   // the pair is found at any byte
        {"\x88\x81\x40\x41", "\x88\x41"},           // even where it is not a character
        {"\x81", "\x81"},                           // a lone lead byte at the end
        {"\x40\x81", "\x40\x81"},
    };
    for (const StripCase& c : cases) {
        auto destination = std::make_unique<char[]>(c.text.size() + 1);
        StripBlanks(destination.get(), c.text.c_str());
        EXPECT_EQ(std::string(destination.get()), c.stripped) << c.text;

        std::string inPlace = c.text;
        StripBlanks(inPlace.data(), inPlace.data());
        EXPECT_EQ(std::string(inPlace.c_str()), c.stripped) << c.text;
    }
}

}  // namespace
}  // namespace karuno
