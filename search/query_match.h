#pragma once
// A parsed query made ready for the records of one category at one fold
// level: each term prepared as the record text is, each field name turned
// into its line. Matching reads a record's own bytes and leaves them alone.

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "matching/match_pattern.h"
#include "matching/strong_fold.h"
#include "search/query.h"

namespace karuno {

class QueryMatcher {
public:
    // The matcher, or the first term that cannot be looked for in
    // `category`: a field it has not (UnknownField), the memo, a term that
    // folding leaves empty. With `unknownFieldsMatchNothing` (every category
    // at once, where a field may belong to some categories only) a term on a
    // field the category has not is never found instead.
    static std::variant<QueryMatcher, QueryError> Make(const Query& query, int category, FoldLevel level,
                                                      bool unknownFieldsMatchNothing = false);

    QueryMatcher(QueryMatcher&&) = default;
    QueryMatcher& operator=(QueryMatcher&&) = default;
    QueryMatcher(const QueryMatcher&) = delete;  // its terms point into prepared_
    QueryMatcher& operator=(const QueryMatcher&) = delete;

    // Whether the zero-terminated record text satisfies the query.
    bool Matches(std::string_view record);

private:
    struct Term {
        PreparedPattern::Term bytes;
        int line = -1;  // -1: the whole record
        bool never = false;
    };
    struct Clause {
        std::vector<Term> alternatives;
        bool negated = false;
    };

    QueryMatcher() = default;
    std::string_view Prepared(std::string_view text, std::string& buffer) const;
    bool Found(const Term& term, std::string_view record);

    FoldLevel level_ = FoldLevel::Fuzzy;
    std::deque<std::string> prepared_;  // the terms' bytes, kept in place
    std::vector<Clause> clauses_;
    // The record as prepared for whole-record terms, made at the first one.
    std::string whole_;
    bool wholeReady_ = false;
    std::string line_;
};

// Whether `query` can be looked for in `category` (or, with `category` -1,
// in at least one category for each field it names); the first problem.
std::optional<QueryError> CheckQuery(const Query& query, int category, FoldLevel level);

}  // namespace karuno
