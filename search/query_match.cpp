/*
 * Turns a parsed query into terms for one category and tests records against them. Make folds each
 * term and resolves its field to a line; Matches then goes through the clauses, and Found folds
 * the record text at the same level before looking for a term's bytes. The folded text lives in
 * buffers of the matcher, so one matcher handles one record at a time. CheckQuery runs Make only
 * for its error.
 */
#include "search/query_match.h"

#include <cstring>

#include "collection/categories.h"
#include "matching/fold_text.h"
#include "search/condition_fields.h"
#include "search/search_conditions.h"

namespace karuno {

namespace {

// Line `line` of the record (0-based), without its CR LF.
std::string_view RecordLine(std::string_view record, int line) {
    std::size_t start = 0;
    for (int k = 0; k < line; ++k) {
        const std::size_t end = record.find('\n', start);
        // A record with too few lines gives an empty view.
        if (end == std::string_view::npos) return {};
        start = end + 1;
    }
    std::size_t end = record.find('\n', start);
    if (end == std::string_view::npos) end = record.size();
    if (end > start && record[end - 1] == '\r') --end;
    return record.substr(start, end - start);
}

}  // namespace

std::variant<QueryMatcher, QueryError> QueryMatcher::Make(const Query& query, int category, FoldLevel level,
                                                         bool unknownFieldsMatchNothing) {
    QueryMatcher matcher;
    matcher.level_ = level;
    for (const QueryClause& clause : query.clauses) {
        Clause& made = matcher.clauses_.emplace_back();
        made.negated = clause.negated;
        for (const QueryTerm& term : clause.alternatives) {
            Term& prepared = made.alternatives.emplace_back();
            if (!term.field.empty()) {
                const CategoryField* field = FindField(category, term.field);
                if (field == nullptr) {
                    if (!unknownFieldsMatchNothing) return QueryError{QueryProblem::UnknownField, term.at};
                    // The term stays in its clause but is never found, so a negated clause made
                    // only of such terms holds for every record.
                    prepared.never = true;
                    continue;
                }
                // FindField also knows the memo, whose slot lies past the record's own lines.
                if (field->slot >= Categories[category].fieldCount) return QueryError{QueryProblem::MemoField, term.at};
                prepared.line = field->slot;
            }
            // A deque does not move its elements when it grows, so the bytes of earlier terms stay
            // valid.
            const std::string& bytes = matcher.prepared_.emplace_back(WholeTextPattern(term.text, level));
            if (bytes.empty()) return QueryError{QueryProblem::EmptyOnceFolded, term.textAt};
            prepared.bytes = PreparedPattern::Prepare(bytes);
        }
    }
    return matcher;
}

// The view returned points into `buffer` and lasts until that buffer is next filled.
std::string_view QueryMatcher::Prepared(std::string_view text, std::string& buffer) const {
    if (level_ == FoldLevel::Strong) {
        StrongFoldText(text, buffer);
        return buffer;
    }
    buffer.assign(text);
    if (level_ == FoldLevel::Fuzzy)
        FoldText(buffer.data(), buffer.c_str());
    else
        StripBlanks(buffer.data(), buffer.c_str());
    // The fold wrote over the copy in place, so the bytes left after its terminating zero are cut
    // off.
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

bool QueryMatcher::Found(const Term& term, std::string_view record) {
    if (term.never) return false;
    if (term.line >= 0) return PreparedPattern::Contains(Prepared(RecordLine(record, term.line), line_), term.bytes);
    // Whole-record terms share one folded copy; a field term folds its line anew each time.
    if (!wholeReady_) {
        Prepared(record, whole_);
        wholeReady_ = true;
    }
    return PreparedPattern::Contains(whole_, term.bytes);
}

bool QueryMatcher::Matches(std::string_view record) {
    // Without this reset the record would be tested against the previous one's text.
    wholeReady_ = false;
    for (const Clause& clause : clauses_) {
        bool any = false;
        for (const Term& term : clause.alternatives) {
            if (Found(term, record)) {
                any = true;
                break;
            }
        }
        // A plain clause fails when no term was found, a negated one when some term was. A query
        // without clauses matches.
        if (any == clause.negated) return false;
    }
    return true;
}

std::optional<QueryError> CheckQuery(const Query& query, int category, FoldLevel level) {
    if (category >= 0) {
        auto made = QueryMatcher::Make(query, category, level);
        if (auto* error = std::get_if<QueryError>(&made)) return *error;
        return std::nullopt;
    }
    // Every category at once: each named field must be some category's.
    for (const QueryClause& clause : query.clauses) {
        for (const QueryTerm& term : clause.alternatives) {
            if (term.field.empty()) continue;
            bool known = false;
            for (int c = 0; c < CategoryTotal && !known; ++c) known = FindField(c, term.field) != nullptr;
            if (!known) return QueryError{QueryProblem::UnknownField, term.at};
        }
    }
    for (int c = 0; c < CategoryTotal; ++c) {
        // A field missing here was found in another category above, so only memo fields and terms
        // folded to nothing can still fail.
        auto made = QueryMatcher::Make(query, c, level, true);
        if (auto* error = std::get_if<QueryError>(&made)) return *error;
    }
    return std::nullopt;
}

}  // namespace karuno
