// The query language: what each input parses to, where each wrong input is
// refused, and what a parsed query finds in records of a category.

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "search/query.h"
#include "search/record_matcher.h"
#include "tests/support/sjis.h"

namespace karuno {
namespace {

using testing::Sjis;
using testing::Utf8;

// A parsed query written out: clauses between blanks, NOT as -, OR as |,
// a field as field:, a phrase in quotes, a romaji word after ~.
std::string Shown(const Query& query) {
    std::string shown;
    for (const QueryClause& clause : query.clauses) {
        if (!shown.empty()) shown += " & ";
        if (clause.negated) shown += "-";
        for (std::size_t k = 0; k < clause.alternatives.size(); ++k) {
            const QueryTerm& term = clause.alternatives[k];
            if (k > 0) shown += "|";
            if (term.romaji) shown += "~";
            if (!term.field.empty()) shown += "[" + Utf8(term.field) + "]";
            shown += term.phrase ? "\"" + Utf8(term.text) + "\"" : Utf8(term.text);
        }
    }
    return shown;
}

TEST(QueryGrammar, ReadsEachFormOfTheLanguage) {
    const struct {
        const char* query;
        const char* shown;
    } cases[] = {
        {"ロック", "ロック"},
        {"ロック 名盤", "ロック & 名盤"},
        {"  ロック　　名盤 ", "ロック & 名盤"},  // blanks and ideographic spaces, any number
        {"\"星の 王子\"", "\"星の 王子\""},
        {"\"A|B -C (x), d:e\"", "\"A|B -C (x), d:e\""},  // a phrase holds every sign
        {"ロック|ジャズ", "ロック|ジャズ"},
        {"ロック|ジャズ|\"ブルース ロック\"", "ロック|ジャズ|\"ブルース ロック\""},
        {"-ライブ", "-ライブ"},
        {"-ライブ|\"実況 録音\"", "-ライブ|\"実況 録音\""},
        {"ロック -ライブ 名盤", "ロック & -ライブ & 名盤"},
        {"題名:星", "[題名]星"},
        {"題名：星", "[題名]星"},  // the full-width colon
        {"title:\"星 の\"", "[title]\"星 の\""},
        {"題名:星|監督:黒澤", "[題名]星|[監督]黒澤"},
        {"-題名:星", "-[題名]星"},
        {"X-MEN 1990-1995", "X-MEN & 1990-1995"},  // a minus inside a word is the word's
        {"時刻:12:30", "[時刻]12:30"},            // only the first colon names a field
        {"表示", "表示"},                          // 0x5C as a second byte is no sign
        {"romaji:kurosawa -ロック", "~kurosawa & -ロック"},
        {"Romaji:Kuro|romaji:shiro", "~Kuro|~shiro"},
        {"-romaji:rokku", "-~rokku"},
        {"romaji:題名:kuro", "~[題名]kuro"},
        {"romaji:bi-ru", "~bi-ru"},
        {"romajikana:x", "[romajikana]x"},  // the mark is the whole name before the colon
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const ParsedQuery parsed = ParseQuery(Sjis(c.query));
        ASSERT_TRUE(parsed.query) << QueryProblemText(parsed.error->problem);
        EXPECT_EQ(Shown(*parsed.query), c.shown);
    }
}

TEST(QueryGrammar, RefusesWhatItDoesNotKnowAtTheCharacter) {
    const struct {
        const char* query;
        QueryProblem problem;
        std::size_t character;  // from 1
    } cases[] = {
        {"", QueryProblem::Empty, 1},
        {"　 ", QueryProblem::Empty, 1},
        {"ロック \"星の", QueryProblem::UnclosedPhrase, 5},
        {"\"\"", QueryProblem::EmptyPhrase, 1},
        {"ab\"cd\"", QueryProblem::QuoteInsideWord, 3},
        {"\"ab\"cd", QueryProblem::QuoteInsideWord, 5},
        {"ロック|", QueryProblem::LoneBar, 4},
        {"|ロック", QueryProblem::LoneBar, 1},
        {"ロック||ジャズ", QueryProblem::LoneBar, 4},
        {"ロック | ジャズ", QueryProblem::LoneBar, 5},
        {"ロック -", QueryProblem::LoneMinus, 5},
        {"- ロック", QueryProblem::LoneMinus, 1},
        {"--ロック", QueryProblem::LoneMinus, 1},
        {"ロック|-ジャズ", QueryProblem::MinusInsideOr, 5},
        {"(ロック|ジャズ) 名盤", QueryProblem::Parenthesis, 1},
        {"ロック,ジャズ", QueryProblem::Comma, 4},
        {"題名:", QueryProblem::EmptyField, 3},
        {"題名: 星", QueryProblem::EmptyField, 3},
        {":星", QueryProblem::UnknownField, 1},
        {"romaji:", QueryProblem::EmptyField, 7},
        {"romaji:ロック", QueryProblem::NotRomaji, 8},
        {"romaji:\"kuro sawa\"", QueryProblem::NotRomaji, 8},
        {"romaji:題名:黒", QueryProblem::NotRomaji, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const std::string text = Sjis(c.query);
        const ParsedQuery parsed = ParseQuery(text);
        ASSERT_TRUE(parsed.error);
        EXPECT_FALSE(parsed.query);
        EXPECT_EQ(parsed.error->problem, c.problem) << QueryProblemText(parsed.error->problem);
        EXPECT_EQ(CharacterNumber(text, parsed.error->at), c.character);
    }
}

// The fields are those of the category: the record view's and the
// dialog's labels and the ASCII keys.
TEST(QueryGrammar, FieldsAreTheCategorysOwn) {
    const auto problem = [](const char* query, int category) -> std::optional<QueryProblem> {
        const ParsedQuery parsed = ParseQuery(Sjis(query));
        if (auto error = CheckQuery(*parsed.query, category, FoldLevel::Fuzzy)) return error->problem;
        return std::nullopt;
    };
    EXPECT_EQ(problem("題名:星", 0), std::nullopt);
    EXPECT_EQ(problem("title:星", 0), std::nullopt);
    EXPECT_EQ(problem("ＴＩＴＬＥ:星", 0), std::nullopt);
    EXPECT_EQ(problem("主題:星", 0), QueryProblem::UnknownField);  // 音楽's label, not 映画's
    EXPECT_EQ(problem("主題:星", -1), std::nullopt);              // some category has it
    EXPECT_EQ(problem("色:赤", -1), QueryProblem::UnknownField);
    EXPECT_EQ(problem("メモ:星", 0), std::nullopt);  // the memo alone
    EXPECT_EQ(problem("memo:星", -1), std::nullopt);
    EXPECT_EQ(problem("．", 0), QueryProblem::EmptyOnceFolded);
}

// A record of 映画: field lines 0.. then the comment, CR LF ends.
std::string Record(const char* title, const char* director, const char* comment) {
    std::string record = Sjis(title) + "\r\n\r\n\r\n" + Sjis(director) + "\r\n";
    for (int k = 4; k < 13; ++k) record += "\r\n";
    return record + Sjis(comment) + "\r\n";
}

TEST(QueryMatching, AndOrNotPhraseAndFieldOverRecords) {
    const std::string records[] = {
        Record("星の王子", "黒澤明", "ロックの名盤、ライブ録音"),  // 0
        Record("星空", "小津", "ジャズ の名盤"),                    // 1
        Record("海", "黒澤明", "星 の 王子 様"),                    // 2
        Record("夜", "星野", "ブルース"),                           // 3
    };
    const struct {
        const char* query;
        FoldLevel level;
        std::vector<int> found;
    } cases[] = {
        {"名盤", FoldLevel::Fuzzy, {0, 1}},
        {"名盤 ロック", FoldLevel::Fuzzy, {0}},
        {"ロック|ジャズ", FoldLevel::Fuzzy, {0, 1}},
        {"名盤 -ライブ", FoldLevel::Fuzzy, {1}},
        {"-名盤", FoldLevel::Fuzzy, {2, 3}},
        {"\"星の 王子\"", FoldLevel::Fuzzy, {0, 2}},  // blanks count as the search counts them
        {"題名:星", FoldLevel::Fuzzy, {0, 1}},
        {"監督:星", FoldLevel::Fuzzy, {3}},
        {"星 -題名:星", FoldLevel::Fuzzy, {2, 3}},
        {"監督:黒澤明 -題名:海", FoldLevel::Fuzzy, {0}},
        {"ろっく", FoldLevel::Fuzzy, {}},
        {"ろっく", FoldLevel::Strong, {0}},
        {"ＲＯＣＫ|ジャズ", FoldLevel::Stripped, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const ParsedQuery parsed = ParseQuery(Sjis(c.query));
        ASSERT_TRUE(parsed.query);
        auto made = RecordMatcher::Make({"", c.level, *parsed.query}, 0);
        ASSERT_TRUE(std::holds_alternative<RecordMatcher>(made));
        RecordMatcher& matcher = std::get<RecordMatcher>(made);
        std::vector<int> found;
        for (int r = 0; r < 4; ++r)
            if (matcher.Matches(records[r])) found.push_back(r);
        EXPECT_EQ(found, c.found);
    }
}

}  // namespace
}  // namespace karuno
