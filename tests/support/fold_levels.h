#pragma once
// The fold level of a test case that only tells whether あいまい検索 is on.

#include "matching/fold_level.h"

namespace karuno::testing {

inline FoldLevel FuzzyIf(bool fuzzy) { return fuzzy ? FoldLevel::Fuzzy : FoldLevel::Stripped; }

}  // namespace karuno::testing
