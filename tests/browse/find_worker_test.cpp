// The find worker: a request in one category or in every category gives
// what the whole-text search gives there, reported through the callback;
// a newer request replaces an older one, whose result is never given; the
// strong count of a search that found nothing comes after its result.

#include "browse/find_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <set>

#include "tests/search/collection_fixture.h"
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
        c.Start(0);
    }
    FindRequest Request(int category, const char* word, FoldLevel level = FoldLevel::Stripped) {
        WholeTextQuery query{"", level};
        query.query = ParseQuery(Sjis(word)).query;
        auto listing = std::make_shared<const CollectionListing>(c.engine.collection.listing);
        return FindRequest{c.engine.collection, std::move(listing), category, query};
    }
    std::vector<std::pair<int, int>> Searched(int category, const char* word) {
        CollectingSink sink;
        const FindRequest request = Request(category, word);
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

}  // namespace
}  // namespace karuno
