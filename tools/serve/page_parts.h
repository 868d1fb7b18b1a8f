#pragma once
// The pieces every page of the web view is made of: the frame (head, the
// header line, the script and style sheet as files), the search form and
// the parameters that carry a search from page to page.

#include <string>
#include <string_view>

#include "matching/fold_level.h"
#include "tools/serve/html.h"

namespace karuno::serve {

// A search as the pages carry it: the query as typed (UTF-8) and its fold
// level.
struct SearchParams {
    std::string query;
    FoldLevel level = FoldLevel::Fuzzy;
    bool romaji = false;  // every word of letters read as romaji
};

// "plain", "fuzzy", "strong": the value of the fold parameter.
std::string_view FoldName(FoldLevel level);

inline constexpr std::size_t MaxQueryBytes = 256;      // of the query as typed, UTF-8
inline constexpr int MaxQueryCharacters = 80;         // the box takes, 3 bytes or fewer each

// Adds q, fold and romaji to `url` when a query is given.
Url& WithSearch(Url& url, const SearchParams& search);

// The page up to the opening of its results: `title` (Shift-JIS, shown
// after the program's name), the header with a link home, and the search
// form sending to `action`.
void BeginPage(Html& html, std::string_view sjisTitle, const Url& action, const SearchParams& search);
// The results part: an element the script replaces as the user types;
// `problem` marks a page whose search could not run.
void BeginResults(Html& html, bool problem);
void EndPage(Html& html);

// A message in the results, in UTF-8 or in Shift-JIS (the engine's).
void Notice(Html& html, std::string_view utf8);
void SjisNotice(Html& html, std::string_view sjis);

}  // namespace karuno::serve
