// One matcher decides the hits and marks them: over generated collections,
// the records the whole-text search hands over are those the matcher of
// the same query finds, and the matcher's stretches stand in exactly the
// records that hold a term. Words given for a term are found in its place.

#include "search/record_matcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "matching/fold_text.h"
#include "search/whole_text_search.h"
#include "tests/search/collection_fixture.h"
#include "tests/support/sjis.h"
#include "tests/support/temp_dir.h"
#include "tools/generator/collection_generator.h"

namespace karuno {
namespace {

using testing::CollectingSink;
using testing::Sjis;

RecordMatcher MadeFor(const WholeTextQuery& query, int category) {
    auto made = RecordMatcher::Make(query, category, true);
    EXPECT_TRUE(std::holds_alternative<RecordMatcher>(made));
    return std::get<RecordMatcher>(std::move(made));
}

WholeTextQuery Asked(const char* utf8, FoldLevel level, bool query) {
    WholeTextQuery asked{"", level};
    if (query)
        asked.query = ParseQuery(Sjis(utf8)).query;
    else
        asked.pattern = WholeTextPattern(Sjis(utf8), level);
    return asked;
}

TEST(RecordMatcher, HitsAndStretchesAgreeOverGeneratedCollections) {
    testing::TempDir dir;
    generator::GeneratorOptions options;
    options.seed = 7;
    for (const int category : {0, 5}) options.files[static_cast<std::size_t>(category)] = {0, 1};
    std::string error;
    ASSERT_TRUE(generator::GenerateCollection(dir.path() + "/", options, error)) << error;
    Collection collection;
    collection.dataDir = dir.path() + "/";
    ScanCollection(collection);

    const struct {
        const char* text;
        FoldLevel level;
        bool query;
        bool oneWord;  // a hit is a record that holds this one word
    } cases[] = {
        {"ロック", FoldLevel::Stripped, false, true},
        {"ロック", FoldLevel::Fuzzy, false, true},
        {"ろっく", FoldLevel::Strong, false, true},
        {"Night", FoldLevel::Stripped, false, true},
        {"ｎｉｇｈｔ", FoldLevel::Fuzzy, false, true},
        {"最後の,星", FoldLevel::Fuzzy, false, false},
        {"ロック|星 最後の", FoldLevel::Fuzzy, true, false},
        {"星 -海", FoldLevel::Stripped, true, false},
        {"題名:夜", FoldLevel::Fuzzy, true, false},
        {"\"最後 の\"", FoldLevel::Strong, true, true},
    };
    for (const auto& c : cases) {
        std::size_t found = 0;
        for (const int category : {0, 5}) {
            SCOPED_TRACE(std::string(c.text) + " in category " + std::to_string(category) + " at level " +
                         std::to_string(static_cast<int>(c.level)));
            const WholeTextQuery asked = Asked(c.text, c.level, c.query);
            CollectingSink sink;
            ASSERT_TRUE(SearchWholeText(collection, collection.listing, category, asked, sink));
            const std::set<std::pair<int, int>> hits(sink.found.begin(), sink.found.end());
            found += hits.size();

            RecordMatcher matcher = MadeFor(asked, category);
            int failures = 0;
            for (const int f : {0, 1}) {
                const std::vector<std::string> records = generator::GenerateRecords(options, category, f);
                for (int s = 0; s < static_cast<int>(records.size()) && failures < 3; ++s) {
                    const bool hit = hits.contains({f, s});
                    const bool marked = !matcher.Stretches(records[static_cast<std::size_t>(s)]).empty();
                    const bool matched = matcher.Matches(records[static_cast<std::size_t>(s)]);
                    const bool agrees = matched == hit && (c.oneWord ? marked == hit : !hit || marked);
                    if (!agrees) {
                        ++failures;
                        ADD_FAILURE() << "record " << f << "/" << s << ": hit " << hit << ", matched " << matched
                                      << ", marked " << marked;
                    }
                }
            }
        }
        EXPECT_GT(found, 0u) << c.text << ": the case finds something to compare";
    }
}

TEST(RecordMatcher, StretchesOfAFieldTermStandInItsLineOnly) {
    // 映画: 題名 is line 0; the comment holds the word too.
    const std::string record = Sjis("星の夜\r\n\r\n\r\n監督\r\n") + std::string(9, '\n') + Sjis("夜の話\r\n");
    RecordMatcher field = MadeFor(Asked("題名:夜", FoldLevel::Fuzzy, true), 0);
    EXPECT_EQ(field.Stretches(record), (std::vector<ByteStretch>{{4, 6}}));
    RecordMatcher anywhere = MadeFor(Asked("夜", FoldLevel::Fuzzy, true), 0);
    EXPECT_EQ(anywhere.Stretches(record).size(), 2u);
    // A negated term is never marked.
    RecordMatcher negated = MadeFor(Asked("星 -監督", FoldLevel::Fuzzy, true), 0);
    EXPECT_EQ(negated.Stretches(record), (std::vector<ByteStretch>{{0, 2}}));
}

TEST(RecordMatcher, WordsGivenForATermAreFoundInItsPlace) {
    const std::string rock = Sjis("ロックの名盤\r\n---\r\n");
    const std::string jazz = Sjis("ジャズの名盤\r\n---\r\n");
    const struct {
        const char* text;
        bool query;
    } cases[] = {{"rokku", true}, {"rokku 名盤", true}, {"rokku,名盤", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WholeTextQuery asked = Asked(c.text, FoldLevel::Fuzzy, c.query);
        EXPECT_FALSE(MadeFor(asked, 5).Matches(rock));
        // A query's term is named as typed, a pattern's as the pattern holds it.
        asked.alternatives[c.query ? "rokku" : WholeTextPattern("rokku", FoldLevel::Fuzzy)] = {Sjis("ロック"),
                                                                                              Sjis("ろっく")};
        RecordMatcher matcher = MadeFor(asked, 5);
        EXPECT_TRUE(matcher.Matches(rock));
        EXPECT_FALSE(matcher.Matches(jazz));
        EXPECT_EQ(matcher.Stretches(rock).front(), (ByteStretch{0, 6}));
        // The candidate index narrows by any of the term's words, and by
        // the query's other words.
        const auto clauses = matcher.IndexedTerms();
        ASSERT_TRUE(clauses.has_value());
        const std::string rokku = WholeTextPattern("rokku", FoldLevel::Fuzzy);
        const std::string folded[] = {WholeTextPattern(Sjis("ロック"), FoldLevel::Fuzzy),
                                      WholeTextPattern(Sjis("ろっく"), FoldLevel::Fuzzy)};
        RecordMatcher::IndexedClauses expected{{rokku, folded[0], folded[1]}};
        const std::string meiban = WholeTextPattern(Sjis("名盤"), FoldLevel::Fuzzy);
        if (std::string_view(c.text) != "rokku") expected.push_back({meiban});
        EXPECT_EQ(*clauses, expected);
    }
}

TEST(RecordMatcher, AQueryOfWordsAloneIsSearchedAsTheirPattern) {
    // Words alone are matched by the byte-level searches; what the pattern
    // grammar would read otherwise (a range, a comma that folding makes)
    // stays a query. Every one is narrowed by the candidate index through
    // the words a hit holds, except a term on a field's line.
    const std::string record = Sjis("1993 ロック、名盤\r\n---\r\n");
    const struct {
        const char* text;
        FoldLevel level;
        bool matches;
        bool indexed;
    } cases[] = {
        {"ロック 名盤", FoldLevel::Fuzzy, true, true},
        {"ﾛｯｸ", FoldLevel::Fuzzy, true, true},
        {"ﾛｯｸ", FoldLevel::Stripped, false, true},
        {"\"ロック、名盤\"", FoldLevel::Fuzzy, true, true},   // the phrase folds to a comma
        {"1990-1995", FoldLevel::Fuzzy, false, true},         // a range as a pattern, a word here
        {"1993", FoldLevel::Fuzzy, true, true},
        {"ロック -名盤", FoldLevel::Fuzzy, false, true},  // by ロック
        {"ロック|ジャズ", FoldLevel::Fuzzy, true, true},  // by either
        {"題名:ロック", FoldLevel::Fuzzy, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RecordMatcher matcher = MadeFor(Asked(c.text, c.level, true), 5);
        EXPECT_EQ(matcher.Matches(record), c.matches);
        EXPECT_EQ(matcher.IndexedTerms().has_value(), c.indexed);
    }
}

// A query's words at the fuzzy level are found as folding the whole record
// and looking for them finds them, though the matcher folds only around
// the places a word may stand: on generated records of kana of both
// widths, voiced marks, blanks and line breaks, for one word, two words
// and a word with its negation.
TEST(RecordMatcher, AFuzzyQuerysWordsAreFoundAsInTheWholeFoldedRecord) {
    const std::vector<std::string> pieces = {
        Sjis("ロック"), Sjis("ﾛｯｸ"), Sjis("ﾛﾂｸ"), Sjis("ガ"), Sjis("ｶﾞ"), Sjis("ｶ"), Sjis("ﾞ"), Sjis("ジャズ"),
        Sjis("ＳＦ"), "sf", " ", "\r\n", Sjis("　"), Sjis("名盤"), "A", "b", "1995.12"};
    const std::vector<std::string> words = {"ロック", "ｶﾞ", "SF", "ジャズ", "名盤", "ａｂ", "ﾛｯ", "ﾞ"};
    std::mt19937 random(20270103);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<std::size_t> word(0, words.size() - 1);
    std::uniform_int_distribution<int> length(0, 12);
    int found = 0;
    for (int round = 0; round < 400; ++round) {
        std::string record;
        for (int k = length(random); k > 0; --k) record += pieces[piece(random)];
        std::string folded = record;
        FoldText(folded.data(), folded.c_str());
        folded.resize(std::strlen(folded.c_str()));
        const std::string a = words[word(random)];
        const std::string b = words[word(random)];
        const auto holds = [&](const std::string& utf8) {
            return folded.find(WholeTextPattern(Sjis(utf8), FoldLevel::Fuzzy)) != std::string::npos;
        };
        const struct {
            std::string query;
            bool expected;
        } cases[] = {{a, holds(a)}, {a + " " + b, holds(a) && holds(b)}, {a + " -" + b, holds(a) && !holds(b)}};
        for (const auto& c : cases) {
            RecordMatcher matcher = MadeFor(Asked(c.query.c_str(), FoldLevel::Fuzzy, true), 5);
            ASSERT_EQ(matcher.Matches(record), c.expected) << ::testing::PrintToString(record) << " " << c.query;
            found += c.expected ? 1 : 0;
        }
    }
    EXPECT_GT(found, 100);
}

}  // namespace
}  // namespace karuno
