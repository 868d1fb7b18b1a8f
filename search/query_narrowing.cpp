#include "search/query_narrowing.h"

#include <algorithm>
#include <variant>

#include "text/sjis_bytes.h"

namespace karuno {

namespace {

// Whether `word` holds `part` from the start of one of its characters: a
// text holding `word` then holds `part` wherever the matcher looks.
bool HoldsFromACharacter(std::string_view word, std::string_view part) {
    for (std::size_t at = 0; at + part.size() <= word.size(); at += Cp932CharacterSize(word, at))
        if (word.compare(at, part.size(), part) == 0) return true;
    return false;
}

// Whether a text holding one of `narrower`'s words holds one of `wider`'s.
bool Implies(const std::vector<std::string_view>& narrower, const std::vector<std::string_view>& wider) {
    return std::ranges::all_of(narrower, [&](std::string_view word) {
        return std::ranges::any_of(wider, [&](std::string_view part) { return HoldsFromACharacter(word, part); });
    });
}

}  // namespace

bool Narrows(const WholeTextQuery& narrower, const WholeTextQuery& wider, int category) {
    if (narrower.level != wider.level || narrower.withMemos != wider.withMemos) return false;
    auto narrowerMade = RecordMatcher::Make(narrower, category);
    auto widerMade = RecordMatcher::Make(wider, category);
    const RecordMatcher* narrowerMatcher = std::get_if<RecordMatcher>(&narrowerMade);
    const RecordMatcher* widerMatcher = std::get_if<RecordMatcher>(&widerMade);
    if (narrowerMatcher == nullptr || widerMatcher == nullptr) return false;
    const auto narrowerClauses = narrowerMatcher->WordClauses();
    const auto widerClauses = widerMatcher->WordClauses();
    if (!narrowerClauses || !widerClauses) return false;
    return std::ranges::all_of(*widerClauses, [&](const std::vector<std::string_view>& wide) {
        return std::ranges::any_of(*narrowerClauses,
                                   [&](const std::vector<std::string_view>& narrow) { return Implies(narrow, wide); });
    });
}

}  // namespace karuno
