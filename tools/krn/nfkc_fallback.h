#pragma once
// UTF-8 text into code page 932 for texts from elsewhere (imports): a
// character that code page 932 has no form for is replaced by its NFKC
// form (compatibility decomposition, then composition: "ﬁ" becomes "fi",
// "㎞" stays as it is in code page 932, a full-width form becomes its
// plain one) when that form has one. NFKC comes from ICU.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karuno::krn {

struct Cp932Fit {
    std::optional<std::string> sjis;    // the text in code page 932; nothing when refused
    std::vector<std::string> replaced;  // "'ﬁ' (U+FB01) as 'fi'", each replacement made
    std::string refused;                // "'é' (U+00E9)": the first character with no form
};

// `utf8` must be valid UTF-8.
Cp932Fit FitToCp932(std::string_view utf8);

}  // namespace karuno::krn
