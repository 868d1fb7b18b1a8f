#pragma once
// How a search prepares a text and its pattern before comparing them: the
// one choice every search and every highlight of a hit is made at.

#include <cstdint>

namespace karuno {

enum class FoldLevel : std::uint8_t {
    Stripped,  // blanks and line breaks left out (StripBlanks)
    Fuzzy,     // あいまい検索 (FoldText)
    Strong,    // あいまい検索（強）(StrongFoldText)
};

}  // namespace karuno
