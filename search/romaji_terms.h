#pragma once
// Which terms of a whole-text search are read as romaji, and the words
// each stands for, given to the matcher as WholeTextQuery::alternatives:
// a romaji term then finds the records that hold any of its readings (or
// the romaji itself), and the reading found is what is highlighted.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "matching/romaji_words.h"
#include "search/record_matcher.h"

namespace karuno {

// With `everyTerm` (the ローマ字 box, krn grep --romaji), every term of the
// pattern or query that IsRomajiTerm calls romaji, phrases aside; without
// it only the query's terms marked romaji:. A term's letters are read in
// lower case (Migemo takes capitals for the start of another word).
TermWords RomajiAlternatives(const WholeTextQuery& query, bool everyTerm, RomajiWords& romaji);
// The same with the words of a romaji (in lower case) from `wordsOf`.
using RomajiLookup = std::function<std::vector<std::string>(std::string_view romaji)>;
TermWords RomajiAlternatives(const WholeTextQuery& query, bool everyTerm, const RomajiLookup& wordsOf);

// Whether the search has a term read as romaji: the dictionary is needed.
bool AsksForRomaji(const WholeTextQuery& query, bool everyTerm);

}  // namespace karuno
