#pragma once
// The query language of the find box and krn grep --query, on Shift-JIS
// bytes:
//
//   ロック 名盤        both words (blanks, also ideographic ones, AND)
//   "星の 王子"        a phrase: its words together, in this order
//   ロック|ジャズ      either word (OR binds tighter than AND)
//   -ライブ            not this word (NOT, before a word, a phrase or an OR)
//   題名:星            the word in one field (its label or its ASCII key)
//   romaji:kurosawa    the Japanese words a romaji word stands for (黒澤,
//                      クロサワ, ...); also before a field (romaji:題名:kuro)
//
// Anything else the language might be taken to mean is refused with the
// place it stands at (parentheses, a comma, a lone | or -, an unclosed
// quote, an unknown field), never read as a word. The dialogs and krn grep
// without --query keep the pattern grammar of match_pattern.h.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karuno {

// A word or a phrase, optionally limited to one field.
struct QueryTerm {
    std::string text;   // as typed, without quotes
    std::string field;  // the field name as typed; empty for the whole record
    std::size_t at = 0;       // byte of the query where the term (or its field) begins
    std::size_t textAt = 0;   // byte where its text begins
    bool phrase = false;
    bool romaji = false;  // romaji:WORD, read as the Japanese words it stands for
};

// Terms of which one must occur; with `negated`, none may.
struct QueryClause {
    std::vector<QueryTerm> alternatives;
    bool negated = false;
};

// Clauses that must all hold.
struct Query {
    std::vector<QueryClause> clauses;

    // The terms of the clauses that are not negated, in order: a record
    // that matches holds one term of each such clause.
    std::vector<const QueryTerm*> PositiveTerms() const;
};

enum class QueryProblem {
    Empty,             // nothing to look for
    UnclosedPhrase,    // " without its closing "
    QuoteInsideWord,   // a quote that does not begin or end a word
    EmptyPhrase,       // ""
    LoneBar,           // | without a word on both sides
    LoneMinus,         // - without a word after it
    MinusInsideOr,     // A|-B
    Parenthesis,       // ( or ): they do not group
    Comma,             // , : blanks join words here
    EmptyField,        // 題名: without a word
    UnknownField,      // a name before : that no field of the category goes by
    EmptyOnceFolded,   // a term that folding leaves empty (a full stop)
    NotRomaji,         // romaji: before a word that is no romaji
};

struct QueryError {
    QueryProblem problem;
    std::size_t at = 0;  // byte of the query the problem is found at
};

// The query, or the first problem in it.
struct ParsedQuery {
    std::optional<Query> query;
    std::optional<QueryError> error;
};

// Parses the Shift-JIS `text`. Fields are not looked up here: their names
// are checked against a category by ResolveQueryFields.
ParsedQuery ParseQuery(std::string_view text);

// What a problem means, in English (krn's messages).
std::string QueryProblemText(QueryProblem problem);

// The character number (from 1) of byte `at` of the Shift-JIS `text`, and
// its column when full-width characters take two: for pointing at it.
std::size_t CharacterNumber(std::string_view text, std::size_t at);
std::size_t ColumnOf(std::string_view text, std::size_t at);

}  // namespace karuno
