/*
 * Formats the view's two counts, each padded to five columns, into one Shift-JIS line.
 */
#include "views/status_line.h"

#include <cstdio>

namespace karuno {

std::string StatusLineText(const ViewState& view) {
    // " 表示中 %5.1d件　総数 %5.1d件　"
    constexpr const char* StatusFormat =
        " \x95\x5C\x8E\xA6\x92\x86 %5.1d\x8C\x8F\x81@\x91\x8D\x90\x94 %5.1d\x8C\x8F\x81@";
    // Holds the longest line: 21 fixed bytes, two 11-character ints and the NUL make 44.
    char text[64];
    std::snprintf(text, sizeof text, StatusFormat, static_cast<int>(view.shownCount),
                  static_cast<int>(view.totalCount));
    return text;
}

}  // namespace karuno
