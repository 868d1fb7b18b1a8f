#pragma once
// What filled the list the user steps through, as far as it says where a
// record matched: the record view marks those places.

#include "search/record_matcher.h"
#include "search/search_conditions.h"

namespace karuno {

struct ListQuery {
    enum class Kind { None, WholeText, Condition };
    Kind kind = Kind::None;
    WholeTextQuery wholeText;      // Kind::WholeText
    SearchConditions conditions;   // Kind::Condition: the slots as the dialog filled them
};

}  // namespace karuno
