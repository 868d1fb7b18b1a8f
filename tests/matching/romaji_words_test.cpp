// Romaji read as words: the reading of Migemo's trie (every operator, the
// escapes, Shift-JIS second bytes that look like operators or escapes, and
// what is no trie), which terms are romaji, and the words the installed
// dictionary gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "matching/romaji_words.h"
#include "tests/support/sjis.h"

namespace karuno {
namespace {

using testing::Sjis;
using Words = std::vector<std::string>;

// The operators as romaji_words.cpp sets them.
constexpr char Or = '\x01', In = '\x02', Out = '\x03', SelIn = '\x04', SelOut = '\x05';

// Joins the pieces into one trie text. A braced operator such as {Or} becomes a one-character
// string. Keeping operators and letters in separate pieces matters because a hex escape takes in
// every hex digit after it: "\x01b" in one literal would be the single character 0x1B, not Or
// followed by b.
std::string Trie(std::initializer_list<std::string> parts) {
    std::string trie;
    for (const std::string& part : parts) trie += part;
    return trie;
}

TEST(RomajiWordsTest, ReadsEveryOperatorOfTheTrie) {
    const struct {
        std::string trie;
        // std::nullopt means the text was refused as no trie. That differs from an answer without
        // letters: the empty text is accepted and gives one word, the empty one.
        std::optional<Words> words;
        const char* why;
    } cases[] = {
        {"abc", Words{"abc"}, "a plain word"},
        {Trie({"a", {Or}, "b"}), Words{"a", "b"}, "alternatives"},
        {Trie({{In}, "a", {Or}, "b", {Out}}), Words{"a", "b"}, "alternatives nested"},
        {Trie({"x", {SelIn}, "ab", {SelOut}, "y"}), Words{"xay", "xby"}, "a choice of characters"},
        {Trie({"x", {In}, "a", {Or}, "b", {SelIn}, "cd", {SelOut}, {Out}}), Words{"xa", "xbc", "xbd"},
         "a choice inside nested alternatives"},
        {Trie({"a\\.b", {Or}, "\\\\"}), Words{"a.b", "\\"}, "escaped characters"},
        {Trie({{In}, Sjis("黒"), {SelIn}, Sjis("澤沢"), {SelOut}, {Or}, Sjis("クロサワ"), {Out}}),
         Words{Sjis("黒澤"), Sjis("黒沢"), Sjis("クロサワ")}, "Shift-JIS characters in a choice"},
        {Sjis("ソ表") + Or + Sjis("能"), Words{Sjis("ソ表"), Sjis("能")}, "second bytes 0x5C are no escape"},
        {"", Words{""}, "the empty text is the empty word"},
        {Trie({{In}, "a"}), std::nullopt, "an unclosed nest"},
        {Trie({"a", {Out}}), std::nullopt, "a stray closing"},
        {Trie({{SelIn}, "ab"}), std::nullopt, "an unclosed choice"},
        {Trie({{SelIn}, {SelOut}}), std::nullopt, "an empty choice"},
        {"a\\", std::nullopt, "an escape at the end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The limit of 100 is far above the three words the largest case gives, so a std::nullopt
        // here comes from the form of the text and not from the count.
        EXPECT_EQ(ReadMigemoTrie(c.trie, 100), c.words);
    }
}

TEST(RomajiWordsTest, ATrieOfMoreWordsThanTheLimitIsRefused) {
    const std::string choice = Trie({{SelIn}, "abcdefghij", {SelOut}});
    // Choices side by side multiply: 10 * 10 = 100 words, which is exactly the limit and still
    // accepted.
    EXPECT_EQ(ReadMigemoTrie(choice + choice, 100)->size(), 100u);
    EXPECT_EQ(ReadMigemoTrie(choice + choice + choice, 100), std::nullopt);
    // Alternatives add instead: 10 + 10 = 20 words, one more than the 19 allowed.
    EXPECT_EQ(ReadMigemoTrie(choice + Or + choice, 19), std::nullopt);
}

// The cases show that signs may stand beside letters, as in c++ or kan'i, but signs or digits
// without a letter are not romaji, and a blank or a Shift-JIS character rules the term out.
TEST(RomajiWordsTest, TellsWhichTermsAreRomaji) {
    const struct {
        std::string term;
        bool romaji;
    } cases[] = {
        {"kurosawa", true}, {"River", true},  {"bi-ru", true},         {"kan'i", true},
        {"c++", true},      {"1990-1995", false}, {"2012", false},     {Sjis("ロック"), false},
        {Sjis("黒sawa"), false}, {"a b", false}, {"", false},           {"-", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsRomajiTerm(c.term), c.romaji) << c.term;
}

// The variable belongs to the whole process, so the test ends by removing it; otherwise later
// tests that ask for RomajiDictionaryPath() would be given the path set here.
TEST(RomajiWordsTest, TheDictionaryPathCanBeChosen) {
    ::setenv("KARUNO_MIGEMO_DICT", "/elsewhere/migemo-dict", 1);
    EXPECT_EQ(RomajiDictionaryPath(), "/elsewhere/migemo-dict");
    ::setenv("KARUNO_MIGEMO_DICT", "", 1);
    // A variable set to the empty text counts as not set, and the default path is given.
    EXPECT_EQ(RomajiDictionaryPath(), "/usr/share/cmigemo/cp932/migemo-dict");
    ::unsetenv("KARUNO_MIGEMO_DICT");
    EXPECT_EQ(RomajiDictionaryPath(), "/usr/share/cmigemo/cp932/migemo-dict");
}

TEST(RomajiWordsTest, AMissingDictionaryNamesThePackage) {
    std::string problem;
    EXPECT_EQ(RomajiWords::Open("/nonexistent/migemo-dict", &problem), nullptr);
    EXPECT_NE(problem.find("cmigemo-common"), std::string::npos) << problem;
    EXPECT_NE(problem.find("/nonexistent/migemo-dict"), std::string::npos) << problem;
    // A path that exists is not enough: "/" is a directory, and opening it must fail too.
    EXPECT_EQ(RomajiWords::Open("/", &problem), nullptr);
}

TEST(RomajiWordsTest, ALibraryThatCannotBeLoadedIsNamedWithItsPackage) {
    std::string problem;
    // Only the library name is made up; the dictionary path is the usual one. The message must
    // therefore name the library's package, libmigemo1, and not the dictionary's, cmigemo-common.
    EXPECT_EQ(RomajiWords::OpenThrough("libkaruno-no-such-migemo.so.1", RomajiDictionaryPath(), &problem), nullptr);
    EXPECT_NE(problem.find("libkaruno-no-such-migemo.so.1"), std::string::npos) << problem;
    EXPECT_NE(problem.find("libmigemo1"), std::string::npos) << problem;
}

// Compares whole words, after turning the UTF-8 literal into the Shift-JIS the words are held in.
// So 黒 does not count as present merely because 黒澤 is.
bool Has(const Words& words, const char* utf8) {
    return std::find(words.begin(), words.end(), Sjis(utf8)) != words.end();
}

// The installed dictionary (scripts/install-deps.sh installs it).
TEST(RomajiWordsTest, TheDictionaryGivesTheWordsOfAReading) {
    std::string problem;
    const auto romaji = RomajiWords::Open(RomajiDictionaryPath(), &problem);
    // Has to be an ASSERT: the loop below dereferences the pointer, which is null when opening
    // fails.
    ASSERT_NE(romaji, nullptr) << problem;
    const struct {
        const char* romaji;
        std::vector<const char*> has;
        std::vector<const char*> hasNot;
    } cases[] = {
        {"kurosawa", {"黒澤", "黒沢", "クロサワ", "くろさわ", "ｸﾛｻﾜ", "kurosawa"}, {"黒"}},
        {"kur", {"kur", "黒", "クロ", "くる", "車"}, {"白", "く"}},  // a syllable begun: the words it may begin
        {"rokku", {"ロック", "ろっく"}, {"ロッカ"}},
        {"kuro", {"黒", "クロ"}, {"白", "★", "●"}},  // signs alone are left out
        {"shiro", {"白", "城"}, {"黒", "『", "』", "○"}},
        {"chi", {"ち", "チ", "千"}, {"ー", "・"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.romaji);
        const Words words = romaji->Words(c.romaji);
        for (const char* word : c.has) EXPECT_TRUE(Has(words, word)) << word;
        for (const char* word : c.hasNot) EXPECT_FALSE(Has(words, word)) << word;
        // The reading itself, as typed, comes before the words from the dictionary.
        EXPECT_EQ(words.front(), c.romaji);
    }
    // The empty reading gives no words at all, not even itself as the first one.
    EXPECT_TRUE(romaji->Words("").empty());
}

}  // namespace
}  // namespace karuno
