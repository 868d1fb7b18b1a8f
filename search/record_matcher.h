#pragma once
// What a search looks for in a record, made ready once: a pattern of the
// pattern grammar (match_pattern.h) or a query of the query language
// (query.h), at one fold level, for one category. Every whole-text search
// (the window's command, both find boxes, krn grep with and without
// --query) decides its hits with Matches, and the record view marks the
// same terms with Stretches, so that what is shown as found is what made a
// record a hit.
//
// A term may stand for several words: the words given for it in
// WholeTextQuery::alternatives (as a reading of a romaji word gives them)
// are looked for together with it, in one pass over the prepared record
// (WordSetSearch), and a record holding any of them holds the term; its
// stretches are those of the words found.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "matching/byte_frequencies.h"
#include "matching/fold_level.h"
#include "matching/folded_search.h"
#include "matching/match_pattern.h"
#include "matching/match_stretches.h"
#include "matching/strong_search.h"
#include "matching/word_set_search.h"
#include "search/query.h"
#include "search/search_conditions.h"

namespace karuno {

// For a term, the other words (Shift-JIS, as typed: the matcher prepares
// them at the query's level) that a record may hold in its place. A query
// term is named by its text as typed; a term of a pattern by its bytes as
// the pattern holds them.
using TermWords = std::map<std::string, std::vector<std::string>, std::less<>>;

// What a whole-text search is asked for.
struct WholeTextQuery {
    std::string pattern;  // Shift-JIS, as WholeTextPattern prepared it at `level`
    FoldLevel level = FoldLevel::Stripped;
    // A query of the query language, looked for instead of `pattern`; its
    // positive terms (Query::PositiveTerms) are what a hit must hold.
    std::optional<Query> query{};
    TermWords alternatives{};
    // The record's memo is searched as part of its text (the find boxes: a
    // memo is what a user writes to find a record again). A term on the
    // memo field (メモ:, memo:) looks in the memo alone, with or without.
    bool withMemos = false;
};

class RecordMatcher {
public:
    // The matcher of `query` for the records of `category`, or the first
    // term that cannot be looked for there: a field the category has not
    // (UnknownField), a term that folding leaves empty. With
    // `unknownFieldsMatchNothing` (every category at once, where a field may
    // belong to some categories only) a term on a field the category has
    // not is never found instead. The byte-level searches of a plain pattern
    // look first for the bytes rarest by the rank table, until
    // LookFirstForRarest is given the text's own counts.
    static std::variant<RecordMatcher, QueryError> Make(const WholeTextQuery& query, int category,
                                                       bool unknownFieldsMatchNothing = false);
    // One word or pattern, already prepared at `level`, over whole records.
    static RecordMatcher ForPattern(std::string pattern, FoldLevel level);
    // The condition slots of `category` as the condition dialog filled them
    // (folded patterns), each over its own field line; the memo slot is no
    // part of a record's text and is left out.
    static RecordMatcher ForConditions(int category, const SearchConditions& conditions);

    // Copies share the prepared words and may be used on other threads.
    RecordMatcher(const RecordMatcher&) = default;
    RecordMatcher(RecordMatcher&&) = default;
    RecordMatcher& operator=(const RecordMatcher&) = default;
    RecordMatcher& operator=(RecordMatcher&&) = default;

    // Whether the zero-terminated record text of `length` bytes holds what
    // is looked for. The text may be left folded or stripped in place when
    // MayChangeText says so; otherwise it is left alone.
    bool Matches(char* text, std::size_t length);
    // The same for a text that is left alone whatever the matcher.
    bool Matches(std::string_view text);
    // The same for a record whose memo is `memo` (Shift-JIS, may be empty).
    bool Matches(char* text, std::size_t length, std::string_view memo);
    // Whether Matches needs the records' memos to decide.
    bool ReadsMemos() const { return withMemos_ || memoTerms_; }
    bool MayChangeText() const { return mayChangeText_; }

    // The byte-level search of a plain pattern made to look first for the
    // bytes rarest by `counts` (of the records to be searched, see
    // byte_frequencies.h): the same answers, sooner.
    void LookFirstForRarest(const ByteCounts& counts);

    // Every place in `text` (a record's lines, each ended by a line feed)
    // where a term that a hit must hold stands once prepared: a term on a
    // field in that field's line, any other anywhere, across line ends as
    // the search reads them. Sorted, touching stretches joined.
    std::vector<ByteStretch> Stretches(std::string_view text) const;
    // The same in a record's memo: the terms on the memo field, and the
    // others where the memo is searched with the text.
    std::vector<ByteStretch> MemoStretches(std::string_view memo) const;

    // What a candidate index may narrow the records by: clauses each of
    // which a hit satisfies, each the words of which a hit's whole text
    // (prepared at the matcher's level) holds at least one. A plain pattern
    // that is no range and has no empty term gives each term as a clause of
    // one word; a query each clause that is not negated and whose every term
    // is a word over the whole record (not on a field's line or the memo;
    // a term that stands for other words gives them all). At the strong
    // fold the clauses are of the words the folded text of a hit holds
    // (StrongTermSources): every clause of each word, or, for a clause of
    // several words, one clause of each joined. Nothing when no clause
    // narrows: then every record is read. They point into the matcher.
    using IndexedClauses = std::vector<std::vector<std::string_view>>;
    std::optional<IndexedClauses> IndexedTerms() const;
    // What the matcher asks of a record, when that is no more than words:
    // clauses of words, prepared at its level, such that a record is a hit
    // exactly when its text (with its memo, when memos are searched with
    // it), prepared at that level, holds for every clause one of its words.
    // A pattern of words (no range, no empty term) and a query of words over
    // the whole record, none negated, none standing for other words, give
    // them; anything else nothing. They point into the matcher.
    std::optional<IndexedClauses> WordClauses() const;

private:
    // The line of a term on the memo field.
    static constexpr int MemoLine = -2;
    struct Term {
        std::string_view bytes;  // prepared, zero-terminated in words_
        bool pattern = false;    // the pattern grammar (terms and range), else one word
        int line = -1;           // -1: the whole record; MemoLine: the memo
        bool never = false;
        PreparedPattern::Term word{};
        // The words a term stands for, itself among them (a romaji word's
        // readings): looked for together in one pass over the record.
        std::shared_ptr<const WordSetSearch> words;
        // At the fuzzy or the strong fold, a word over the whole record (no
        // comma, no range): looked for by folding only around the places it
        // may stand, not the whole record. Each copy of the matcher has its
        // own.
        mutable std::optional<FoldedPatternSearch> folded;
        mutable std::optional<StrongPatternSearch> strong;
    };
    struct Clause {
        std::vector<Term> alternatives;
        bool negated = false;
    };
    // The byte-level search of a plain pattern over whole records, made for
    // the fold level.
    using PlainSearch =
        std::variant<std::monostate, StrippedPatternSearch, FoldedPatternSearch, StrongPatternSearch>;

    RecordMatcher() = default;
    void MakePlainSearch(const ByteCounts& counts);
    const std::string& Keep(std::string bytes);
    void AddWord(Clause& clause, const std::string& word, int line);
    // The word, prepared already, and the `others` it stands for (as typed).
    void AddWords(Clause& clause, const std::string& word, const std::vector<std::string>* others, int line);
    std::string_view Prepared(std::string_view text, std::string& buffer) const;
    // The zero-terminated record prepared for whole-record terms, in whole_.
    std::string_view PreparedWhole(std::string_view record);
    void MakeStrongIndexed();
    // Whether the zero-terminated record holds the term; the record is
    // left as it was.
    bool Found(const Term& term, char* text, std::size_t length);

    FoldLevel level_ = FoldLevel::Stripped;
    // The prepared words every term points into; shared by copies, which
    // only read them.
    std::shared_ptr<std::vector<std::unique_ptr<const std::string>>> words_ =
        std::make_shared<std::vector<std::unique_ptr<const std::string>>>();
    std::vector<Clause> clauses_;
    PlainSearch plain_;
    bool plainSearch_ = false;  // a plain pattern, matched by plain_
    bool mayChangeText_ = false;
    bool indexable_ = false;
    // At the strong fold, what IndexedTerms gives: made with the matcher,
    // since its words are kept with the matcher's.
    std::optional<IndexedClauses> strongIndexed_;
    bool withMemos_ = false;
    bool memoTerms_ = false;
    // The memo of the record being matched, for the terms on the memo.
    std::string_view memo_;
    // The record as prepared for whole-record terms, made at the first one.
    std::string whole_;
    bool wholeReady_ = false;
    std::string line_;
    std::string foldedCopy_;  // FoldText's result, which the strong fold reads
    std::string copy_;
    std::string joined_;  // a record's text and its memo
};

// Whether `query` can be looked for in `category` (or, with `category` -1,
// in at least one category for each field it names); the first problem.
std::optional<QueryError> CheckQuery(const Query& query, int category, FoldLevel level);

}  // namespace karuno
