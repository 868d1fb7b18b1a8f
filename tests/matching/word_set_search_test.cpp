// The one-pass search for many words: its answers against a search for
// each word on its own, over small texts where words overlap, share
// beginnings and endings, and stand inside one another.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "matching/strip_blanks.h"
#include "matching/word_set_search.h"
#include "tests/support/sjis.h"

namespace karuno {
namespace {

using Places = std::vector<std::pair<std::size_t, std::size_t>>;

Places EveryPlace(const WordSetSearch& search, std::string_view text) {
    Places places;
    search.ForEachPlace(text, [&](std::size_t begin, std::size_t end) { places.emplace_back(begin, end); });
    std::sort(places.begin(), places.end());
    return places;
}

// What a search for each word alone finds: the reference.
Places EachWordAlone(const std::vector<std::string>& words, std::string_view text) {
    Places places;
    std::vector<std::string> seen;
    for (const std::string& word : words) {
        if (word.empty() || std::find(seen.begin(), seen.end(), word) != seen.end()) continue;
        seen.push_back(word);
        for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1))
            places.emplace_back(at, at + word.size());
    }
    std::sort(places.begin(), places.end());
    return places;
}

TEST(WordSetSearchTest, FindsWhatEachWordAloneFinds) {
    const struct {
        std::vector<std::string> words;
        std::string text;
        const char* why;
    } cases[] = {
        {{"he", "she", "his", "hers"}, "ushers", "the classic set: she, he and hers overlap"},
        {{"abcd", "bc"}, "xabcy", "a word inside a longer one that fails"},
        {{"aab"}, "aaab", "the search goes on after a partial match"},
        {{"a", "ab", "abc"}, "abcabc", "words that begin others"},
        {{"c", "bc", "abc"}, "abc", "words that end others"},
        {{"", "x"}, "axa", "the empty word is left out"},
        {{"ab", "ab"}, "ab", "a word given twice is found once"},
        {{testing::Sjis("黒澤"), testing::Sjis("黒沢"), testing::Sjis("クロサワ")},
         testing::Sjis("監督は黒沢明、脚本は黒澤"), "Shift-JIS words"},
        {{"\xFF", "\x80\x01"}, std::string("\x80\x01\xFF\0\xFF", 5), "every byte value, NUL included"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const WordSetSearch search(c.words);
        const Places expected = EachWordAlone(c.words, c.text);
        EXPECT_EQ(EveryPlace(search, c.text), expected);
        EXPECT_EQ(search.Contains(c.text), !expected.empty());
    }
}

// Random words and texts over three letters, where every kind of overlap
// and fallback occurs.
TEST(WordSetSearchTest, AgreesWithEachWordAloneOnRandomTexts) {
    std::mt19937 random(2024);
    const auto randomText = [&](std::size_t maxLength) {
        std::string text(random() % (maxLength + 1), 'a');
        for (char& c : text) c = static_cast<char>('a' + random() % 3);
        return text;
    };
    for (int round = 0; round < 500; ++round) {
        std::vector<std::string> words(1 + random() % 6);
        for (std::string& word : words) word = randomText(4);
        const std::string text = randomText(24);
        const WordSetSearch search(words);
        const Places expected = EachWordAlone(words, text);
        ASSERT_EQ(EveryPlace(search, text), expected) << text;
        ASSERT_EQ(search.Contains(text), !expected.empty()) << text;
    }
}

// Looked for across what StripBlanks leaves out, the answer is that of the
// stripped text: blanks, line ends and ideographic spaces between a word's
// bytes, and 0x81 0x40 wherever the two bytes stand side by side.
TEST(WordSetSearchTest, ContainsStrippedAgreesWithTheStrippedText) {
    std::mt19937 random(7);
    const char alphabet[] = {'a', 'b', ' ', '\r', '\n', '\x81', '\x40'};
    const auto randomText = [&](std::size_t maxLength) {
        std::string text(random() % (maxLength + 1), 'a');
        for (char& c : text) c = alphabet[random() % sizeof alphabet];
        return text;
    };
    for (int round = 0; round < 1000; ++round) {
        std::vector<std::string> words(1 + random() % 4);
        for (std::string& word : words) {
            word = randomText(3);
            std::string kept;
            for (char c : word)
                if (c == 'a' || c == 'b' || c == '\x81' || c == '\x40') kept += c;
            word = kept;  // words are stripped as the pattern is
        }
        const std::string text = randomText(20);
        std::string stripped(text.size() + 1, '\0');
        StripBlanks(stripped.data(), text.c_str());
        stripped.resize(std::char_traits<char>::length(stripped.c_str()));
        const WordSetSearch search(words);
        ASSERT_EQ(search.ContainsStripped(text), search.Contains(stripped)) << ::testing::PrintToString(text);
    }
}

TEST(WordSetSearchTest, NoWordsFindNothing) {
    const WordSetSearch search({});
    EXPECT_TRUE(search.Empty());
    EXPECT_FALSE(search.Contains("anything"));
    EXPECT_TRUE(EveryPlace(search, "anything").empty());
}

}  // namespace
}  // namespace karuno
