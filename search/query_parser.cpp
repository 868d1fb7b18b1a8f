// The query language's parser: one pass over the characters, a clause at a
// time (an optional minus, terms joined by bars), clauses between blanks.

#include <cctype>
#include <cstdint>

#include "matching/romaji_words.h"
#include "search/query.h"
#include "text/sjis_bytes.h"

namespace karuno {

namespace {

// Must stay in lower case with its colon: StartsWithRomajiMark lowers only the query's bytes
// before comparing.
constexpr std::string_view RomajiMark = "romaji:";

// Run splits the text into clauses and calls Term for each alternative; both move pos_, which
// stands at the start of a character between steps. The first problem ends the parse: Problem and
// Fail record it in error_, and no partial query is returned.
class QueryParser {
public:
    explicit QueryParser(std::string_view text) : text_(text) {}

    ParsedQuery Run() {
        Query query;
        SkipBlanks();
        while (pos_ < text_.size()) {
            QueryClause clause;
            if (Byte(pos_) == '-') {
                const std::size_t minus = pos_++;
                // Refuses "-", "- A", "-|A" and "--A", pointing at the first minus. A minus
                // further inside a word, as in A-B, is plain text.
                if (AtEndOfTerm(pos_) || Byte(pos_) == '-') return Fail(QueryProblem::LoneMinus, minus);
                clause.negated = true;
            }
            for (;;) {
                if (error_) return {std::nullopt, error_};
                // Catches a bar that opens a clause, as in "|A" or "A |B"; a second bar in "A||B"
                // is caught below, right after the first.
                if (Byte(pos_) == '|') return Fail(QueryProblem::LoneBar, pos_);
                if (Byte(pos_) == '-' && !clause.alternatives.empty()) return Fail(QueryProblem::MinusInsideOr, pos_);
                std::optional<QueryTerm> term = Term();
                if (!term) return {std::nullopt, error_};
                clause.alternatives.push_back(std::move(*term));
                // Term stops at the end, a blank, a bar or a quote. With the quote ruled out next
                // (ab"cd"), only a bar is left to step over.
                if (pos_ >= text_.size() || IsBlankAt(pos_)) break;
                if (Byte(pos_) == '"') return Fail(QueryProblem::QuoteInsideWord, pos_);
                // At a bar: another term must follow it directly.
                const std::size_t bar = pos_++;
                if (AtEndOfTerm(pos_)) return Fail(QueryProblem::LoneBar, bar);
            }
            query.clauses.push_back(std::move(clause));
            SkipBlanks();
        }
        // Reached with no clause only when the text is empty or all blanks.
        if (query.clauses.empty()) return Fail(QueryProblem::Empty, 0);
        return {std::move(query), std::nullopt};
    }

private:
    // Past the end this gives 0, which equals no sign of the language, so callers may look one
    // byte ahead unchecked. Unsigned, because a lead byte such as 0x81 would be negative in a
    // signed char.
    std::uint8_t Byte(std::size_t at) const {
        return at < text_.size() ? static_cast<std::uint8_t>(text_[at]) : 0x00;
    }
    // Scans step by whole characters because a second byte can look like a sign: ポ is 0x83 0x7C,
    // and 0x7C alone is the bar.
    std::size_t Size(std::size_t at) const { return Cp932CharacterSize(text_, at); }

    bool IsBlankAt(std::size_t at) const {
        const std::uint8_t byte = Byte(at);
        return byte == ' ' || byte == '\t' || (byte == 0x81 && Byte(at + 1) == 0x40);
    }
    bool AtEndOfTerm(std::size_t at) const { return at >= text_.size() || IsBlankAt(at) || Byte(at) == '|'; }
    bool IsColonAt(std::size_t at) const { return Byte(at) == ':' || (Byte(at) == 0x81 && Byte(at + 1) == 0x46); }

    // `at` must not lie past the end, or the subtraction wraps round. Any letter case matches, but
    // only with the ASCII colon: with a full-width one, romaji is taken as a field name.
    bool StartsWithRomajiMark(std::size_t at) const {
        if (text_.size() - at < RomajiMark.size()) return false;
        for (std::size_t k = 0; k < RomajiMark.size(); ++k)
            if (std::tolower(Byte(at + k)) != RomajiMark[k]) return false;
        return true;
    }
    // Whether the word at `at` is romaji: printable ASCII with a letter.
    bool IsRomajiWordAt(std::size_t at) const {
        std::size_t end = at;
        while (!AtEndOfTerm(end) && Byte(end) != '"') end += Size(end);
        return IsRomajiTerm(text_.substr(at, end - at));
    }

    void SkipBlanks() {
        while (pos_ < text_.size() && IsBlankAt(pos_)) pos_ += Size(pos_);
    }

    ParsedQuery Fail(QueryProblem problem, std::size_t at) {
        error_ = QueryError{problem, at};
        return {std::nullopt, error_};
    }
    // Returns nullopt so that Term can record a problem and leave in one statement; Run relies on
    // error_ being set whenever Term gives no term.
    std::nullopt_t Problem(QueryProblem problem, std::size_t at) {
        error_ = QueryError{problem, at};
        return std::nullopt;
    }

    // A word or phrase at pos_, with the field before a colon if any.
    std::optional<QueryTerm> Term() {
        QueryTerm term;
        // For romaji:題名:kuro, at is 0 and textAt becomes 12: 7 bytes of mark, 4 of name, 1 of
        // colon.
        term.at = pos_;
        // romaji: before a word (or before its field) reads it as romaji.
        if (StartsWithRomajiMark(pos_)) {
            term.romaji = true;
            pos_ += RomajiMark.size();
            if (AtEndOfTerm(pos_)) return Problem(QueryProblem::EmptyField, pos_ - 1);
        }
        if (Byte(pos_) != '"') {
            // A colon inside the first word names a field.
            for (std::size_t at = pos_; !AtEndOfTerm(at) && Byte(at) != '"'; at += Size(at)) {
                // Only the first colon splits: 題名:12:30 is the field 題名 with the text 12:30, while
                // a bare 12:30 is the field 12 with the text 30.
                if (!IsColonAt(at)) continue;
                if (at == pos_) return Problem(QueryProblem::UnknownField, at);
                term.field = std::string(text_.substr(pos_, at - pos_));
                // The name needs its own check, as the one at the end of Term covers only the text
                // after the colon.
                if (!CheckWordBytes(pos_, at)) return std::nullopt;
                pos_ = at + Size(at);
                if (AtEndOfTerm(pos_)) return Problem(QueryProblem::EmptyField, at);
                break;
            }
        }
        term.textAt = pos_;
        // Tested after the field is taken off, so that a Japanese field name may stand before a
        // romaji word. A phrase is refused even when it is all ASCII.
        if (term.romaji && (Byte(pos_) == '"' || !IsRomajiWordAt(pos_))) return Problem(QueryProblem::NotRomaji, pos_);
        if (Byte(pos_) == '"') {
            const std::size_t open = pos_;
            std::size_t at = pos_ + 1;
            while (at < text_.size() && Byte(at) != '"') at += Size(at);
            if (at >= text_.size()) return Problem(QueryProblem::UnclosedPhrase, open);
            if (at == open + 1) return Problem(QueryProblem::EmptyPhrase, open);
            // Taken over unchecked: blanks, bars, commas and parentheses are plain text here. A
            // quote cannot be part of a phrase, as the next one closes it.
            term.text = std::string(text_.substr(open + 1, at - open - 1));
            term.phrase = true;
            pos_ = at + 1;
            if (!AtEndOfTerm(pos_)) return Problem(QueryProblem::QuoteInsideWord, pos_);
            return term;
        }
        const std::size_t start = pos_;
        while (!AtEndOfTerm(pos_) && Byte(pos_) != '"') pos_ += Size(pos_);
        if (!CheckWordBytes(start, pos_)) return std::nullopt;
        term.text = std::string(text_.substr(start, pos_ - start));
        return term;
    }

    // Signs that mean something in other query languages stand in a word
    // only inside quotes.
    bool CheckWordBytes(std::size_t from, std::size_t to) {
        // Only the ASCII signs are refused; full-width parentheses and commas pass as text.
        for (std::size_t at = from; at < to; at += Size(at)) {
            const std::uint8_t byte = Byte(at);
            if (byte == '(' || byte == ')') return (Problem(QueryProblem::Parenthesis, at), false);
            if (byte == ',') return (Problem(QueryProblem::Comma, at), false);
        }
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::optional<QueryError> error_;
};

}  // namespace

// The pointers lead into this query's own clauses and hold only while it lives and its vectors are
// unchanged.
std::vector<const QueryTerm*> Query::PositiveTerms() const {
    std::vector<const QueryTerm*> terms;
    for (const QueryClause& clause : clauses) {
        if (clause.negated) continue;
        for (const QueryTerm& term : clause.alternatives) terms.push_back(&term);
    }
    return terms;
}

// The terms copy their text, so the result may outlive `text`.
ParsedQuery ParseQuery(std::string_view text) { return QueryParser(text).Run(); }

std::string QueryProblemText(QueryProblem problem) {
    switch (problem) {
    case QueryProblem::Empty: return "the query holds no word to look for";
    case QueryProblem::UnclosedPhrase: return "the phrase that begins here has no closing \"";
    case QueryProblem::QuoteInsideWord: return "a quote begins or ends a phrase only between blanks";
    case QueryProblem::EmptyPhrase: return "the phrase is empty";
    case QueryProblem::LoneBar: return "| needs a word on both sides (A|B)";
    case QueryProblem::LoneMinus: return "- needs a word right after it (-A)";
    case QueryProblem::MinusInsideOr: return "- stands before a whole A|B, not inside it (-A|B)";
    case QueryProblem::Parenthesis: return "parentheses do not group; to look for one, put it in quotes (\"(株)\")";
    case QueryProblem::Comma: return "blanks join words here, not commas; to look for a comma, put it in quotes";
    case QueryProblem::EmptyField: return "the field has no word after its colon";
    case QueryProblem::UnknownField:
        return "no field goes by this name; to look for a colon, put the word in quotes (\"12:30\")";
    case QueryProblem::EmptyOnceFolded: return "nothing of this word is left once it is folded";
    case QueryProblem::NotRomaji: return "romaji: stands before a word of ASCII letters (romaji:kurosawa)";
    }
    return "";
}

// Counts the characters that begin before `at`, plus one: in 題名:星, byte 5 is character 4. An `at`
// past the end gives the number after the last character.
std::size_t CharacterNumber(std::string_view text, std::size_t at) {
    std::size_t number = 1;
    for (std::size_t i = 0; i < at && i < text.size(); i += Cp932CharacterSize(text, i)) ++number;
    return number;
}

// Counts from 0, unlike CharacterNumber, and takes a character's byte count as its width: byte 5
// of 題名:星 is column 2+2+1 = 5.
std::size_t ColumnOf(std::string_view text, std::size_t at) {
    std::size_t column = 0;
    for (std::size_t i = 0; i < at && i < text.size(); i += Cp932CharacterSize(text, i))
        column += Cp932CharacterSize(text, i);
    return column;
}

}  // namespace karuno
