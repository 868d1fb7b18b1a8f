// The find worker: a request in one category or in every category gives
// what the whole-text search gives there, reported through the callback;
// a newer request replaces an older one, whose result is never given; the
// strong count of a search that found nothing comes after its result; a
// text typed, taken back or pasted key by key finds what a fresh search of
// it finds, also when files change between the keys.

#include "browse/find_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <set>

#include "collection/memo_store.h"
#include "tests/search/collection_fixture.h"
#include "tests/support/recording_ui.h"
#include "tests/support/sjis.h"

namespace karuno {
namespace {

using testing::CollectingSink;
using testing::MakeRecord;
using testing::Sjis;

std::vector<std::pair<int, int>> Found(const std::vector<FoundRecord>& hits) {
    std::vector<std::pair<int, int>> found;
    for (const FoundRecord& hit : hits) found.emplace_back(hit.fileNumber, hit.slot);
    return found;
}

class FindWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        c.WriteDataFile(0, 0, {MakeRecord(0, {"t"}, {"ロックの話"})});
        c.WriteDataFile(5, 1, {MakeRecord(5, {"t"}, {"ジャズ"}), MakeRecord(5, {"t"}, {"ロック"}),
                               MakeRecord(5, {"t"}, {"ぎたー"})});
        c.Start(5);  // its memos are category 5's
    }
    FindRequest Request(int category, const char* word, FoldLevel level = FoldLevel::Stripped) {
        WholeTextQuery query{"", level};
        query.query = ParseQuery(Sjis(word)).query;
        query.withMemos = true;
        auto listing = std::make_shared<const CollectionListing>(c.engine.collection.listing);
        return FindRequest{c.engine.collection, std::move(listing), category, query};
    }
    std::vector<std::pair<int, int>> Searched(int category, const char* word,
                                              FoldLevel level = FoldLevel::Stripped) {
        CollectingSink sink;
        const FindRequest request = Request(category, word, level);
        SearchWholeText(request.collection, *request.listing, category, request.query, sink);
        return sink.found;
    }
    // The requests whose searches ended, as the callback told them.
    std::set<unsigned> Ended() {
        std::lock_guard lock(mutex);
        return ended;
    }

    testing::TestCollection c;
    std::mutex mutex;
    std::set<unsigned> ended;
    FindWorker worker{[this](unsigned request) {
        std::lock_guard lock(mutex);
        ended.insert(request);
    }};
};

TEST_F(FindWorkerTest, OneCategoryOrEveryCategoryGivesWhatTheSearchGives) {
    const unsigned one = worker.Start(Request(5, "ロック"));
    const std::optional<FindResult> inOne = worker.WaitFor(one);
    ASSERT_TRUE(inOne);
    EXPECT_EQ(Found(inOne->hits[5]), Searched(5, "ロック"));
    EXPECT_TRUE(inOne->hits[0].empty());  // not searched
    EXPECT_EQ(inOne->lastFile, 1);

    const unsigned every = worker.Start(Request(EveryCategory, "ロック"));
    const std::optional<FindResult> inEvery = worker.WaitFor(every);
    ASSERT_TRUE(inEvery);
    for (int category = 0; category < CategoryTotal; ++category)
        EXPECT_EQ(Found(inEvery->hits[static_cast<std::size_t>(category)]), Searched(category, "ロック")) << category;
    EXPECT_FALSE(inEvery->hits[0].empty());
    EXPECT_FALSE(inEvery->hits[5].empty());
    // The callback comes right after the result is ready, on the worker.
    for (int round = 0; round < 1000 && !(Ended().contains(one) && Ended().contains(every)); ++round)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(Ended().contains(one) && Ended().contains(every));
    // A result is given once.
    EXPECT_FALSE(worker.Take(every));
}

TEST_F(FindWorkerTest, ANewerRequestReplacesAnOlderOne) {
    const unsigned older = worker.Start(Request(EveryCategory, "ロック"));
    const unsigned newer = worker.Start(Request(EveryCategory, "ジャズ"));
    EXPECT_FALSE(worker.WaitFor(older));
    const std::optional<FindResult> result = worker.WaitFor(newer);
    ASSERT_TRUE(result);
    EXPECT_EQ(Found(result->hits[5]), Searched(5, "ジャズ"));
    EXPECT_FALSE(worker.Take(older));
}

TEST_F(FindWorkerTest, TheStrongCountComesAfterTheResultOfASearchThatFoundNothing) {
    FindRequest request = Request(5, "ギター");
    request.countStrongWhenNone = true;
    const unsigned none = worker.Start(request);
    const std::optional<FindResult> result = worker.WaitFor(none);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->hits[5].empty());
    EXPECT_TRUE(result->strongCountFollows);
    std::optional<std::size_t> count;
    for (int round = 0; round < 1000 && !(count = worker.TakeStrongCount(none)); ++round)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(count, 1u);
    EXPECT_FALSE(worker.TakeStrongCount(none)) << "given once";

    // A search that found something, or one already strong, counts nothing.
    for (FindRequest found : {Request(5, "ロック"), Request(5, "ギター", FoldLevel::Strong)}) {
        found.countStrongWhenNone = true;
        const std::optional<FindResult> other = worker.WaitFor(worker.Start(found));
        ASSERT_TRUE(other);
        EXPECT_FALSE(other->strongCountFollows);
    }
}

// Each key searches only the hits of the text before it where that finds
// the same: the list is always a fresh search's.
TEST_F(FindWorkerTest, EveryKeyFindsWhatAFreshSearchFinds) {
    c.WriteDataFile(5, 2,
                    {MakeRecord(5, {"t"}, {"ロックンロール"}), MakeRecord(5, {"t"}, {"ジャズとロック"}),
                     MakeRecord(5, {"t"}, {"ろっく"}), MakeRecord(5, {"t"}, {"ﾛｯｸ ｼﾞｬｽﾞ"}),
                     MakeRecord(5, {"t"}, {"ロ ック"}), MakeRecord(5, {"t"}, {"ガラス"}),
                     MakeRecord(5, {"t"}, {"カラス"}), MakeRecord(5, {"t"}, {"ｶﾞﾗｽ"}), MakeRecord(5, {"t"}, {"ロッ"})});
    // Typed, taken back, pasted, the query language's signs among them.
    const std::vector<const char*> texts{"ロ",          "ロッ",        "ロック",      "ロックン",   "ロック",
                                         "ロッ",        "ロック ジャズ", "ロック ジャ", "ロック -ジャズ", "ロック -ジャ",
                                         "ロック|ガラ", "ロック|ガラス", "ｶ",          "ｶﾞ",         "ｶﾞﾗｽ",
                                         "ガ",          "ガラス",      "ラ",          "ラス"};
    for (const FoldLevel level : {FoldLevel::Stripped, FoldLevel::Fuzzy, FoldLevel::Strong}) {
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(text) + " at level " + std::to_string(static_cast<int>(level)));
            const std::optional<FindResult> result = worker.WaitFor(worker.Start(Request(5, text, level)));
            ASSERT_TRUE(result);
            EXPECT_EQ(Found(result->hits[5]), Searched(5, text, level));
            // The title screen's box, in every category at once.
            const std::optional<FindResult> every =
                worker.WaitFor(worker.Start(Request(EveryCategory, text, level)));
            ASSERT_TRUE(every);
            for (const int category : {0, 5}) EXPECT_EQ(Found(every->hits[category]), Searched(category, text, level));
        }
    }

    // Between two keys a record comes to hold the word, in its text and in
    // a memo: the next key finds it.
    ASSERT_TRUE(worker.WaitFor(worker.Start(Request(5, "ジャ"))));
    c.WriteDataFile(5, 1, {MakeRecord(5, {"t"}, {"ジャズ"}), MakeRecord(5, {"t"}, {"ロック、ジャズも少し"})});
    std::optional<FindResult> result = worker.WaitFor(worker.Start(Request(5, "ジャズ")));
    ASSERT_TRUE(result);
    EXPECT_EQ(Found(result->hits[5]), Searched(5, "ジャズ"));
    EXPECT_EQ(Found(result->hits[5]).size(), 3u);

    ASSERT_TRUE(worker.WaitFor(worker.Start(Request(5, "ジャズと"))));
    testing::RecordingUi ui;
    LoadMemoBlock(c.engine.memo, 2);
    SaveMemo(c.engine.memo, ui, {2, 6}, Sjis("ジャズとカラス"), true);
    result = worker.WaitFor(worker.Start(Request(5, "ジャズとカ")));
    ASSERT_TRUE(result);
    EXPECT_EQ(Found(result->hits[5]), Searched(5, "ジャズとカ"));
    EXPECT_EQ(Found(result->hits[5]), (std::vector<std::pair<int, int>>{{2, 6}}));
}

}  // namespace
}  // namespace karuno
