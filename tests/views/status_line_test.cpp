/*
 * Checks the text of the status line, which shows the shown and total counts of a ViewState in
 * fixed columns, compared as Shift-JIS bytes.
 */
#include "views/status_line.h"

#include <gtest/gtest.h>

#include "tests/support/sjis.h"

namespace karuno {
namespace {

using testing::Sjis;

TEST(StatusLineText, CountsRightAlignedInFiveColumns) {
    struct Case {
        int shown, total;
        const char* expected;  // UTF-8
    };
    // The last case is the largest value 16 bits can hold; its five digits fill the column without
    // padding.
    const Case cases[] = {
        {0, 0, " 表示中     0件　総数     0件　"},
        {7, 1200, " 表示中     7件　総数  1200件　"},
        {65535, 65535, " 表示中 65535件　総数 65535件　"},
    };
    for (const Case& c : cases) {
        ViewState view;
        view.shownCount = static_cast<std::uint16_t>(c.shown);
        view.totalCount = static_cast<std::uint16_t>(c.total);
        EXPECT_EQ(StatusLineText(view), Sjis(c.expected)) << c.shown << " " << c.total;
    }
}

}  // namespace
}  // namespace karuno
