#include "search/record_matcher.h"

#include <algorithm>
#include <cstring>

#include "collection/categories.h"
#include "matching/fold_text.h"
#include "matching/strong_fold.h"
#include "search/condition_fields.h"

namespace karuno {

namespace {

// Where line `line` (0-based) of the record stands, without its CR LF; an
// empty stretch at the end when the record has fewer lines.
std::pair<std::size_t, std::size_t> LineBounds(std::string_view record, int line) {
    std::size_t start = 0;
    for (int k = 0; k < line; ++k) {
        const std::size_t end = record.find('\n', start);
        if (end == std::string_view::npos) return {record.size(), record.size()};
        start = end + 1;
    }
    std::size_t end = record.find('\n', start);
    if (end == std::string_view::npos) end = record.size();
    if (end > start && record[end - 1] == '\r') --end;
    return {start, end};
}

// What stands between a record's text and its memo when both are searched
// as one: a line of its own that no typed word holds, so that no word is
// found across the two.
constexpr std::string_view MemoSeparator = "\n\x01\n";

std::string_view RecordLine(std::string_view record, int line) {
    const auto [start, end] = LineBounds(record, line);
    return record.substr(start, end - start);
}

// The alternatives given for `term`, if any.
const std::vector<std::string>* AlternativesOf(const TermWords& words, std::string_view term) {
    const auto found = words.find(term);
    return found == words.end() ? nullptr : &found->second;
}

// A query of words alone (no NOT, no OR, no field, none given other words)
// asks what the pattern of the same words prepared and joined by commas
// asks, as long as no prepared word holds a comma (、 and ， fold into one)
// and the joined pattern is no numeric range: that pattern, matched then
// by the byte-level searches and narrowed by the candidate index, which a
// query's terms, each folded over the whole record, are not.
std::optional<std::string> WordsAsPattern(const WholeTextQuery& query) {
    std::string pattern;
    for (const QueryClause& clause : query.query->clauses) {
        if (clause.negated || clause.alternatives.size() != 1) return std::nullopt;
        const QueryTerm& term = clause.alternatives.front();
        if (!term.field.empty() || AlternativesOf(query.alternatives, term.text) != nullptr) return std::nullopt;
        const std::string word = WholeTextPattern(term.text, query.level);
        if (word.empty() || word.find(',') != std::string::npos) return std::nullopt;
        pattern.append(pattern.empty() ? "" : ",").append(word);
    }
    if (pattern.empty() || ReadRange(pattern.c_str())) return std::nullopt;
    return pattern;
}

}  // namespace

const std::string& RecordMatcher::Keep(std::string bytes) {
    words_->push_back(std::make_unique<const std::string>(std::move(bytes)));
    return *words_->back();
}

void RecordMatcher::AddWord(Clause& clause, const std::string& word, int line) {
    Term& term = clause.alternatives.emplace_back();
    term.bytes = Keep(word);
    term.word = PreparedPattern::Prepare(term.bytes);
    term.line = line;
    // The folded search reads its word as a pattern: one without a comma
    // and no range is the word alone.
    if (line != -1 || term.bytes.empty() || term.bytes.find(',') != std::string_view::npos ||
        ReadRange(term.bytes.data()))
        return;
    if (level_ == FoldLevel::Fuzzy) term.folded.emplace(term.bytes.data());
    if (level_ == FoldLevel::Strong) term.strong.emplace(term.bytes.data());
}

void RecordMatcher::AddWords(Clause& clause, const std::string& word, const std::vector<std::string>* others,
                             int line) {
    if (others == nullptr) return AddWord(clause, word, line);
    // The term and the words it stands for, all looked for in one pass.
    std::vector<std::string> words{word};
    for (const std::string& other : *others)
        if (std::string prepared = WholeTextPattern(other, level_); !prepared.empty())
            words.push_back(std::move(prepared));
    Term& term = clause.alternatives.emplace_back();
    term.bytes = Keep(word);
    term.words = std::make_shared<const WordSetSearch>(words);
    term.line = line;
}

std::variant<RecordMatcher, QueryError> RecordMatcher::Make(const WholeTextQuery& query, int category,
                                                           bool unknownFieldsMatchNothing) {
    RecordMatcher matcher;
    matcher.level_ = query.level;
    matcher.withMemos_ = query.withMemos;
    if (!query.query) {
        // A plain pattern: the byte-level searches, unless a term stands for
        // other words too.
        const char* pattern = query.pattern.c_str();
        bool widened = false;
        if (!ReadRange(pattern))
            EveryTerm(pattern, [&](std::string_view term) {
                widened = AlternativesOf(query.alternatives, term) != nullptr;
                return !widened;
            });
        if (!widened) {
            matcher = ForPattern(query.pattern, query.level);
            matcher.withMemos_ = query.withMemos;
            matcher.plainSearch_ = true;
            matcher.mayChangeText_ = query.level == FoldLevel::Fuzzy || ReadRange(pattern).has_value();
            matcher.indexable_ = !ReadRange(pattern);
            if (query.level == FoldLevel::Strong) matcher.MakeStrongIndexed();
            return matcher;
        }
        // Each term a clause of its words; an empty term is never found.
        EveryTerm(pattern, [&](std::string_view term) {
            Clause& clause = matcher.clauses_.emplace_back();
            if (term.empty()) {
                clause.alternatives.emplace_back().never = true;
                return true;
            }
            matcher.AddWords(clause, std::string(term), AlternativesOf(query.alternatives, term), -1);
            return true;
        });
        if (query.level == FoldLevel::Strong) matcher.MakeStrongIndexed();
        return matcher;
    }
    if (std::optional<std::string> pattern = WordsAsPattern(query)) {
        WholeTextQuery words{std::move(*pattern), query.level};
        words.withMemos = query.withMemos;
        return Make(words, category, unknownFieldsMatchNothing);
    }
    for (const QueryClause& clause : query.query->clauses) {
        Clause& made = matcher.clauses_.emplace_back();
        made.negated = clause.negated;
        for (const QueryTerm& term : clause.alternatives) {
            int line = -1;
            if (!term.field.empty()) {
                const CategoryField* field = FindField(category, term.field);
                if (field == nullptr) {
                    if (!unknownFieldsMatchNothing) return QueryError{QueryProblem::UnknownField, term.at};
                    made.alternatives.emplace_back().never = true;
                    continue;
                }
                if (field->slot >= Categories[category].fieldCount) {
                    line = MemoLine;
                    matcher.memoTerms_ = true;
                } else {
                    line = field->slot;
                }
            }
            const std::string word = WholeTextPattern(term.text, query.level);
            if (word.empty()) return QueryError{QueryProblem::EmptyOnceFolded, term.textAt};
            matcher.AddWords(made, word, AlternativesOf(query.alternatives, term.text), line);
        }
    }
    if (query.level == FoldLevel::Strong) matcher.MakeStrongIndexed();
    return matcher;
}

RecordMatcher RecordMatcher::ForPattern(std::string pattern, FoldLevel level) {
    RecordMatcher matcher;
    matcher.level_ = level;
    Term& term = matcher.clauses_.emplace_back().alternatives.emplace_back();
    term.bytes = matcher.Keep(std::move(pattern));
    term.pattern = true;
    return matcher;
}

RecordMatcher RecordMatcher::ForConditions(int category, const SearchConditions& conditions) {
    RecordMatcher matcher;
    matcher.level_ = FoldLevel::Fuzzy;
    const int memoSlot = Categories[static_cast<std::size_t>(category)].slotCount - 1;
    for (int slot = 0; slot < memoSlot; ++slot) {
        if (!conditions.HasPattern(slot)) continue;
        Term& term = matcher.clauses_.emplace_back().alternatives.emplace_back();
        term.bytes = matcher.Keep(conditions.Slot(slot));
        term.pattern = true;
        term.line = slot;
    }
    return matcher;
}

void RecordMatcher::LookFirstForRarest(const ByteCounts& counts) {
    if (plainSearch_) MakePlainSearch(counts);
}

void RecordMatcher::MakePlainSearch(const ByteCounts& counts) {
    const char* pattern = clauses_[0].alternatives[0].bytes.data();
    switch (level_) {
    case FoldLevel::Stripped:
        plain_.emplace<StrippedPatternSearch>(pattern, counts);
        break;
    case FoldLevel::Fuzzy:
        plain_.emplace<FoldedPatternSearch>(pattern, counts);
        break;
    case FoldLevel::Strong:
        // Only a strong search makes the strong matcher: its tables cost
        // more than a small category's whole plain search.
        plain_.emplace<StrongPatternSearch>(pattern);
        break;
    }
}

std::string_view RecordMatcher::Prepared(std::string_view text, std::string& buffer) const {
    PrepareAtLevel(text, level_, buffer);
    return buffer;
}

std::string_view RecordMatcher::PreparedWhole(std::string_view record) {
    if (level_ != FoldLevel::Strong) return Prepared(record, whole_);
    // The record is zero-terminated: folded from where it lies into one
    // buffer, strong-folded from there into another, never copied as it
    // stands.
    if (foldedCopy_.size() < record.size() + 1) foldedCopy_.resize(record.size() + 1);
    FoldText(foldedCopy_.data(), record.data());
    whole_.clear();
    StrongFoldFolded(std::string_view(foldedCopy_.data(), std::strlen(foldedCopy_.data())), whole_);
    return whole_;
}

bool RecordMatcher::Found(const Term& term, char* text, std::size_t length) {
    if (term.never) return false;
    const std::string_view record(text, length);
    std::string_view prepared;
    // A word over the whole record, at the fuzzy or the strong fold: looked
    // for in the record as it stands (folding only around where it may
    // stand) until one such word has folded the record whole, which then
    // serves the others.
    std::optional<bool> found;
    if (term.line == MemoLine) {
        prepared = Prepared(memo_, line_);
    } else if (term.line >= 0) {
        prepared = Prepared(RecordLine(record, term.line), line_);
    } else if (!wholeReady_ && term.folded && (found = term.folded->FindInStretches(text, length))) {
        return *found;
    } else if (!wholeReady_ && term.strong && (found = term.strong->FoundWithoutFolding(text, length))) {
        return *found;
    } else if (level_ == FoldLevel::Stripped && !term.pattern) {
        // A word (or the words of a term) over the whole record: looked for
        // across the blanks, so that the record is never stripped whole.
        return term.words ? term.words->ContainsStripped(record) : ContainsStripped(record, term.bytes);
    } else {
        if (!wholeReady_) {
            PreparedWhole(record);
            wholeReady_ = true;
        }
        prepared = whole_;
    }
    // Prepared texts are held in strings, so they end in a NUL.
    if (term.pattern) return MatchPattern(prepared.data(), term.bytes.data());
    if (term.words) return term.words->Contains(prepared);
    return PreparedPattern::Contains(prepared, term.word);
}

bool RecordMatcher::Matches(char* text, std::size_t length) {
    if (plainSearch_ && std::holds_alternative<std::monostate>(plain_)) MakePlainSearch(CountsFromRanks());
    if (auto* search = std::get_if<StrippedPatternSearch>(&plain_)) return search->Matches(text);
    if (auto* search = std::get_if<FoldedPatternSearch>(&plain_)) return search->Matches(text, length);
    if (auto* search = std::get_if<StrongPatternSearch>(&plain_)) return search->MatchesTerminated(text, length);
    wholeReady_ = false;
    for (const Clause& clause : clauses_) {
        bool any = false;
        for (const Term& term : clause.alternatives) {
            if (Found(term, text, length)) {
                any = true;
                break;
            }
        }
        if (any == clause.negated) return false;
    }
    return true;
}

bool RecordMatcher::Matches(std::string_view text) {
    copy_.assign(text);
    return Matches(copy_.data(), copy_.size());
}

bool RecordMatcher::Matches(char* text, std::size_t length, std::string_view memo) {
    memo_ = memo;
    bool matched = false;
    if (withMemos_ && !memo.empty()) {
        joined_.assign(text, length);
        joined_ += MemoSeparator;
        joined_ += memo;
        matched = Matches(joined_.data(), joined_.size());
    } else {
        matched = Matches(text, length);
    }
    memo_ = {};
    return matched;
}

std::vector<ByteStretch> RecordMatcher::Stretches(std::string_view text) const {
    std::vector<ByteStretch> found;
    for (const Clause& clause : clauses_) {
        if (clause.negated) continue;
        for (const Term& term : clause.alternatives) {
            if (term.never || term.line == MemoLine) continue;
            std::size_t start = 0;
            std::string_view region = text;
            if (term.line >= 0) {
                const auto [from, to] = LineBounds(text, term.line);
                start = from;
                region = text.substr(from, to - from);
            }
            const std::vector<ByteStretch> here = term.pattern ? MatchStretches(region, term.bytes.data(), level_)
                                                  : term.words ? WordSetStretches(region, *term.words, level_)
                                                               : WordStretches(region, term.bytes, level_);
            for (const ByteStretch& stretch : here) found.push_back({start + stretch.begin, start + stretch.end});
        }
    }
    return JoinedStretches(std::move(found));
}

std::vector<ByteStretch> RecordMatcher::MemoStretches(std::string_view memo) const {
    std::vector<ByteStretch> found;
    for (const Clause& clause : clauses_) {
        if (clause.negated) continue;
        for (const Term& term : clause.alternatives) {
            if (term.never || term.line >= 0 || (term.line != MemoLine && !withMemos_)) continue;
            const std::vector<ByteStretch> here = term.pattern ? MatchStretches(memo, term.bytes.data(), level_)
                                                  : term.words ? WordSetStretches(memo, *term.words, level_)
                                                               : WordStretches(memo, term.bytes, level_);
            found.insert(found.end(), here.begin(), here.end());
        }
    }
    return JoinedStretches(std::move(found));
}

void RecordMatcher::MakeStrongIndexed() {
    // What the folded text of a hit holds for one word: every clause of its
    // sources, kept with the matcher's words.
    const auto sourcesOf = [&](std::string_view word) {
        IndexedClauses clauses;
        for (std::vector<std::string>& words : StrongTermSources(word)) {
            std::vector<std::string_view>& kept = clauses.emplace_back();
            for (std::string& source : words) kept.push_back(Keep(std::move(source)));
        }
        return clauses;
    };
    // Of several words one of which a hit holds, one clause of each (the
    // one of fewest words): a hit holds a word of their union.
    const auto anyOf = [&](const std::vector<std::string_view>& words) -> std::optional<std::vector<std::string_view>> {
        std::vector<std::string_view> any;
        for (std::string_view word : words) {
            const IndexedClauses clauses = sourcesOf(word);
            if (clauses.empty()) return std::nullopt;
            const auto fewest = std::min_element(clauses.begin(), clauses.end(),
                                                 [](const auto& a, const auto& b) { return a.size() < b.size(); });
            any.insert(any.end(), fewest->begin(), fewest->end());
        }
        return any;
    };
    IndexedClauses clauses;
    if (plainSearch_) {
        if (indexable_)
            EveryTerm(clauses_[0].alternatives[0].bytes.data(), [&](std::string_view term) {
                for (std::vector<std::string_view>& clause : sourcesOf(term)) clauses.push_back(std::move(clause));
                return true;
            });
    } else {
        for (const Clause& clause : clauses_) {
            if (clause.negated) continue;
            std::vector<std::string_view> words;
            bool indexed = !clause.alternatives.empty();
            for (const Term& term : clause.alternatives) {
                if (term.never || term.pattern || term.line != -1 || term.bytes.empty()) indexed = false;
                if (!indexed) break;
                if (term.words)
                    words.insert(words.end(), term.words->Words().begin(), term.words->Words().end());
                else
                    words.push_back(term.bytes);
            }
            if (!indexed) continue;
            if (words.size() == 1) {
                for (std::vector<std::string_view>& made : sourcesOf(words.front())) clauses.push_back(std::move(made));
            } else if (std::optional<std::vector<std::string_view>> any = anyOf(words)) {
                clauses.push_back(std::move(*any));
            }
        }
    }
    if (!clauses.empty()) strongIndexed_ = std::move(clauses);
}

std::optional<RecordMatcher::IndexedClauses> RecordMatcher::IndexedTerms() const {
    if (level_ == FoldLevel::Strong) return strongIndexed_;
    IndexedClauses clauses;
    if (plainSearch_) {
        if (!indexable_) return std::nullopt;
        if (!EveryTerm(clauses_[0].alternatives[0].bytes.data(), [&](std::string_view term) {
                clauses.push_back({term});
                return !term.empty();
            }))
            return std::nullopt;
        return clauses;
    }
    for (const Clause& clause : clauses_) {
        // A negated clause never narrows; neither does one with a term the
        // index does not hold the text of.
        if (clause.negated || clause.alternatives.empty()) continue;
        std::vector<std::string_view> words;
        for (const Term& term : clause.alternatives) {
            if (term.never || term.pattern || term.line != -1 || term.bytes.empty()) {
                words.clear();
                break;
            }
            // A term that stands for several words is held by a record that
            // holds any of them.
            if (term.words)
                words.insert(words.end(), term.words->Words().begin(), term.words->Words().end());
            else
                words.push_back(term.bytes);
        }
        if (!words.empty()) clauses.push_back(std::move(words));
    }
    if (clauses.empty()) return std::nullopt;
    return clauses;
}

std::optional<RecordMatcher::IndexedClauses> RecordMatcher::WordClauses() const {
    IndexedClauses clauses;
    if (plainSearch_) {
        const char* pattern = clauses_[0].alternatives[0].bytes.data();
        if (ReadRange(pattern) || !EveryTerm(pattern, [&](std::string_view term) {
                clauses.push_back({term});
                return !term.empty();
            }))
            return std::nullopt;
        return clauses;
    }
    for (const Clause& clause : clauses_) {
        if (clause.negated || clause.alternatives.empty()) return std::nullopt;
        std::vector<std::string_view>& words = clauses.emplace_back();
        for (const Term& term : clause.alternatives) {
            if (term.never || term.pattern || term.words || term.line != -1 || term.bytes.empty())
                return std::nullopt;
            words.push_back(term.bytes);
        }
    }
    if (clauses.empty()) return std::nullopt;
    return clauses;
}

std::optional<QueryError> CheckQuery(const Query& query, int category, FoldLevel level) {
    const WholeTextQuery asked{"", level, query};
    if (category >= 0) {
        auto made = RecordMatcher::Make(asked, category);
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
        auto made = RecordMatcher::Make(asked, c, true);
        if (auto* error = std::get_if<QueryError>(&made)) return *error;
    }
    return std::nullopt;
}

}  // namespace karuno
