#pragma once
// The status line under the result list: how many hits are shown and how
// many records they were drawn from. Qt-free, shared by the window and the
// command-line tool.

#include <string>

#include "browse/view_state.h"

namespace karuno {

// " 表示中 %5.1d件　総数 %5.1d件　" with view.shownCount and view.totalCount.
std::string StatusLineText(const ViewState& view);

}  // namespace karuno
