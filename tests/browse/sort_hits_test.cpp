// The list ordered by a field: reading order by the strong fold, the year
// by its number, the serial breaking ties, and back.
#include <gtest/gtest.h>

#include "browse/searches.h"
#include "browse/sort_hits.h"
#include "tests/search/collection_fixture.h"

namespace karuno {
namespace {

using testing::HitSlots;
using testing::MakeRecord;

TEST(SortHits, OrdersByAFieldAsItReadsTheSerialBreakingTies) {
    testing::TestCollection c;
    // 書籍: title, subtitle, genre, author, publisher, price, published.
    c.WriteDataFile(2, 0,
                    {MakeRecord(2, {"さくら", "", "", "", "", "", "1990"}),
                     MakeRecord(2, {"アオイ", "", "", "", "", "", "2001"}),
                     MakeRecord(2, {"ｶｷ", "", "", "", "", "", "1975"}),
                     MakeRecord(2, {"あおい", "", "", "", "", "", "1990"})});
    Engine& e = c.Start(2);
    ListOldestFirst(e);
    const auto firstFour = [&] {
        std::vector<int> slots;
        for (int slot : HitSlots(e.hits))
            if (slot < 4) slots.push_back(slot);
        return slots;
    };
    struct Case {
        const char* what;
        HitOrder order;
        std::vector<int> slots;
    };
    const Case cases[] = {
        // アオイ and あおい read alike: the serial decides; ｶｷ is かき.
        {"by title", {0, false}, {1, 3, 2, 0}},
        {"by title, the other way", {0, true}, {0, 2, 1, 3}},
        {"by year", {6, false}, {2, 0, 3, 1}},
        {"by year, the other way", {6, true}, {1, 0, 3, 2}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        ListOldestFirst(e);
        SortHits(e, testCase.order);
        EXPECT_EQ(firstFour(), testCase.slots);
    }
    // No field: the list as the listing left it.
    ListOldestFirst(e);
    SortHits(e, {});
    EXPECT_EQ(firstFour(), (std::vector<int>{0, 1, 2, 3}));
}

}  // namespace
}  // namespace karuno
