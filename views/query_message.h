#pragma once
// The text for a query the find boxes and the web view cannot take, pointing at
// the character it stops at. Shift-JIS.

#include <string>
#include <string_view>

#include "search/query.h"

namespace karuno {

// "検索語の 5 文字目: ..." for `error` in the Shift-JIS `text`.
std::string QueryErrorText(std::string_view text, const QueryError& error);

}  // namespace karuno
