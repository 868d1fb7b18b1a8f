/*
 * Picks out the terms of a pattern or query that count as romaji and maps each to the words it
 * stands for. Collecting the words and asking whether there are any such terms share one walk, so
 * the two agree on what counts.
 */
#include "search/romaji_terms.h"

#include <cctype>

#include "matching/match_pattern.h"

namespace karuno {

namespace {

// Calls `visit` with each term of `query` that is read as romaji.
template <typename Visit>
void ForEachRomajiTerm(const WholeTextQuery& query, bool everyTerm, Visit&& visit) {
    if (query.query) {
        // Negated clauses are walked too, so their terms also get readings.
        for (const QueryClause& clause : query.query->clauses)
            for (const QueryTerm& term : clause.alternatives)
                if ((term.romaji || (everyTerm && !term.phrase)) && IsRomajiTerm(term.text)) visit(term.text);
        return;
    }
    // A plain pattern cannot mark single terms, so without everyTerm it has none; a range is
    // passed over whole.
    if (!everyTerm || ReadRange(query.pattern.c_str())) return;
    EveryTerm(query.pattern.c_str(), [&](std::string_view term) {
        if (IsRomajiTerm(term)) visit(term);
        return true;
    });
}

std::string LowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}  // namespace

TermWords RomajiAlternatives(const WholeTextQuery& query, bool everyTerm, RomajiWords& romaji) {
    return RomajiAlternatives(query, everyTerm, [&](std::string_view term) { return romaji.Words(term); });
}

TermWords RomajiAlternatives(const WholeTextQuery& query, bool everyTerm, const RomajiLookup& wordsOf) {
    TermWords words;
    ForEachRomajiTerm(query, everyTerm, [&](std::string_view term) {
        // The key stays as typed and the lookup is in lower case: "Kanji" is kept under "Kanji"
        // but asked as "kanji". A repeated term is looked up once.
        if (words.find(term) == words.end()) words.emplace(std::string(term), wordsOf(LowerCase(term)));
    });
    return words;
}

bool AsksForRomaji(const WholeTextQuery& query, bool everyTerm) {
    bool asks = false;
    ForEachRomajiTerm(query, everyTerm, [&](std::string_view) { asks = true; });
    return asks;
}

}  // namespace karuno
