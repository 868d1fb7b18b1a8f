/*
 * Prepares patterns for the whole-text search and stores them in the condition slots; the strong
 * fold takes its own route because it can lengthen text.
 */
#include "search/search_conditions.h"

#include "matching/fold_text.h"
#include "matching/match_pattern.h"

namespace karuno {

std::string WholeTextPattern(std::string_view text, bool fuzzy) {
    std::string pattern(text);
    if (fuzzy)
        FoldText(pattern.data(), pattern.c_str());
    else
        StripBlanks(pattern.data(), pattern.c_str());
    // The text was rewritten in place, so the string is cut at its new NUL.
    pattern.resize(std::strlen(pattern.c_str()));
    return pattern;
}

std::string WholeTextPattern(std::string_view text, FoldLevel level) {
    if (level == FoldLevel::Strong) return StrongFolded(text);
    return WholeTextPattern(text, level == FoldLevel::Fuzzy);
}

void SetWholeTextPattern(SearchConditions& conditions, std::string_view text, bool fuzzy) {
    // Clearing must come first, since it wipes the flag too.
    conditions.Clear();
    conditions.SetFuzzyFlag(fuzzy);
    conditions.SetSlot(0, WholeTextPattern(text, fuzzy).c_str());
}

}  // namespace karuno
