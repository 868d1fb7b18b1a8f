/*
 * Brings text to the form compared at a fold level, and fills the condition slots for a whole-text
 * search with it.
 */
#include "search/search_conditions.h"

#include "matching/fold_text.h"
#include "matching/match_pattern.h"
#include "matching/strong_fold.h"

namespace karuno {

void PrepareAtLevel(std::string_view text, FoldLevel level, std::string& out) {
    if (level == FoldLevel::Strong) {
        StrongFoldText(text, out);
        return;
    }
    out.assign(text);
    if (level == FoldLevel::Fuzzy)
        FoldText(out.data(), out.c_str());
    else
        StripBlanks(out.data(), out.c_str());
    // The buffer was rewritten in place, so its size is cut to the new terminator.
    out.resize(std::strlen(out.c_str()));
}

std::string WholeTextPattern(std::string_view text, FoldLevel level) {
    std::string pattern;
    PrepareAtLevel(text, level, pattern);
    return pattern;
}

void SetWholeTextPattern(SearchConditions& conditions, std::string_view text, bool fuzzy) {
    conditions.Clear();
    // Must follow Clear, which zeroes the flag, and precede WholeTextLevel, which reads it.
    conditions.SetFuzzyFlag(fuzzy);
    conditions.SetSlot(0, WholeTextPattern(text, conditions.WholeTextLevel()).c_str());
}

}  // namespace karuno
