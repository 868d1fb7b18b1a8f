#include "text/cp932.h"

#include <gtest/gtest.h>

#include <string>

namespace karuno {
namespace {

TEST(Cp932ToUtf8, ABrokenCharacterIsDroppedAndTheByteAfterItStays) {
    struct Case {
        std::string cp932, utf8;
    } cases[] = {
        {"\x82\xA0\x95\x5C", "あ表"},
        {"ab\x83", "ab"},                      // cut off at the end
        {"ab\x83\"x", "ab\"x"},                // a quote cannot stand second
        {"ab\x83\tkind", "ab\tkind"},
        {"ab\x83\r\nnext", "ab\r\nnext"},
        {"Title\x81,\"memo\"", "Title,\"memo\""},
        {"\x83\n\x83\x41", "\nア"},            // the next lead byte takes its own trail byte
        {"a\x85\x40z", "az"},                  // an unassigned pair goes whole
        {"a\xFDz", "az"},
    };
    for (const Case& c : cases) EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8) << c.cp932;
}

}  // namespace
}  // namespace karuno
