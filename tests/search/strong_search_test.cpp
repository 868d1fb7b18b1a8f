// The whole-text search with あいまい検索（強）: what it finds beyond the
// fuzzy search, over records that the strong fold lengthens.

#include <gtest/gtest.h>

#include "browse/searches.h"
#include "search/whole_text_search.h"
#include "tests/search/collection_fixture.h"
#include "tests/support/sjis.h"

namespace karuno {
namespace {

using testing::Hits;
using testing::HitSlots;
using testing::MakeRecord;
using testing::RecordingUi;
using testing::Sjis;
using testing::TestCollection;

TEST(StrongWholeTextSearch, FindsWhatTheFuzzySearchMissesAndNothingElse) {
    TestCollection c;
    c.WriteDataFile(5, 0, {
        MakeRecord(5, {"t0"}, {"ろっくの話"}),             // 0
        MakeRecord(5, {"t1"}, {"ﾛｯｸは良い"}),              // 1
        MakeRecord(5, {"t2"}, {"㈱㈱㈱㈱㈱㈱㈱㈱髙橋商店"}),  // 2: lengthened by the fold
        MakeRecord(5, {"t3"}, {"高橋"}),                    // 3
        MakeRecord(5, {"t4"}, {"コンピュータ室"}),          // 4
        MakeRecord(5, {"t5"}, {"ロッカー"}),                // 5
    });
    Engine& e = c.Start(5);
    // The slot lists are exact, so a filler record that matched would fail the case too. The pairs
    // show what the strong fold adds: ロック gains the hiragana of slot 0, 高橋 the variant character
    // of slot 2, and コンピューター finds コンピュータ室 though the text lacks the last long mark. ロッカー in slot
    // 5 stays out of both ロック searches.
    const struct {
        const char* pattern;
        bool strong;
        std::vector<int> slots;
    } cases[] = {
        {"ロック", false, {1}},
        {"ロック", true, {0, 1}},
        {"高橋", false, {3}},
        {"高橋", true, {2, 3}},
        {"（株）髙橋", true, {2}},
        {"コンピューター", false, {}},
        {"コンピューター", true, {4}},
        {"ろっか", true, {5}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.pattern) + (testCase.strong ? " strong" : " fuzzy"));
        const FoldLevel level = testCase.strong ? FoldLevel::Strong : FoldLevel::Fuzzy;
        RecordingUi ui;
        // The level goes in twice, once to fold the pattern and once for the records. Both must
        // agree, or a folded pattern would be compared with text folded another way.
        RunWholeTextQuery(e, ui, {WholeTextPattern(Sjis(testCase.pattern), level), level});
        EXPECT_EQ(HitSlots(e.hits), testCase.slots);
    }
}

}  // namespace
}  // namespace karuno
