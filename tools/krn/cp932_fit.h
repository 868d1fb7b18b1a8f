#pragma once
// UTF-8 text from elsewhere (imports) into code page 932. A character (with
// the combining marks after it) that code page 932 has no form for is
// replaced, in this order, by:
//   1. a form of our own where the obvious one is missing: · (U+00B7) as ・;
//   2. its NFKC form (compatibility decomposition, then composition: "ﬁ"
//      becomes "fi", a full-width form its plain one), when that fits;
//   3. its Latin-ASCII transliteration: é as e, ō as o, ñ as n, € as EUR;
// and what has none of these (emoji, most symbols) is left out, or, when
// asked, refused. Every replacement is named.
//
// This file is the only one that calls ICU, so that a build may load ICU
// only when an import needs it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karuno::krn {

enum class NoForm {
    LeaveOut,  // a character without any form is left out, and named
    Refuse,    // such a character refuses the whole text
};

struct Cp932Fit {
    std::optional<std::string> sjis;    // the text in code page 932; nothing when refused
    // Each replacement made: "'ﬁ' (U+FB01) as 'fi' (its NFKC form)",
    // "'é' (U+00E9) as 'e' (Latin-ASCII)", "'😀' (U+1F600) left out
    // (code page 932 has no form for it)".
    std::vector<std::string> replaced;
    std::string refused;                // "'😀' (U+1F600)": the first character refused
};

// `utf8` must be valid UTF-8.
Cp932Fit FitToCp932(std::string_view utf8, NoForm noForm = NoForm::LeaveOut);

// `utf8` in NFKC and case-folded, for comparing words typed in different
// widths and cases ("SF" and "ＳＦ", "Horror" and "horror").
std::string FoldedForComparison(std::string_view utf8);

}  // namespace karuno::krn
