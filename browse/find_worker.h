#pragma once
// The find boxes' searches, off the window's thread: one worker thread
// runs the whole-text search of the newest request, in one category or in
// every category; a newer request stops an older search at its next
// record, so that typing never waits for one. When a search has gone
// through, the worker calls its owner's callback (on the worker's thread)
// with the request's number, and the owner takes the result on its own.
// A count the request asks for beside its hits (what the strong fold
// would find where nothing was found) comes after them, with a second
// call, so that the hits never wait for it.

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "collection/categories.h"
#include "collection/collection_files.h"
#include "search/hit_sink.h"
#include "search/whole_text_search.h"

namespace karuno {

inline constexpr int EveryCategory = -1;

struct FindRequest {
    Collection collection;  // a copy: the window's may change meanwhile
    std::shared_ptr<const CollectionListing> listing;
    int category = 0;  // or EveryCategory
    WholeTextQuery query;
    // When the search finds nothing, count what the strong fold would find
    // (the list's box says so, rather than showing an empty list silently):
    // the count comes after the result (TakeStrongCount).
    bool countStrongWhenNone = false;
};

struct FindResult {
    // The hits of each category searched, in file and slot order.
    std::array<std::vector<FoundRecord>, CategoryTotal> hits;
    int lastFile = -1;  // of a one-category search: the last data file gone through, -1 for none
    // With countStrongWhenNone, whether the strong fold's count follows
    // (the search found nothing).
    bool strongCountFollows = false;
};

class FindWorker {
public:
    // `done` is called with a request's number when its search has ended,
    // and again when the strong count that follows it is ready.
    explicit FindWorker(std::function<void(unsigned request)> done);
    ~FindWorker();
    FindWorker(const FindWorker&) = delete;
    FindWorker& operator=(const FindWorker&) = delete;

    // Queues the request in place of any older one and stops the search of
    // an older one; gives the request's number.
    unsigned Start(FindRequest request);
    // Stops and forgets every request made so far.
    void Cancel();
    // The result of request `number` once its search has ended, provided no
    // newer request was made; it is given once.
    std::optional<FindResult> Take(unsigned number);
    // Whether the search of request `number` has ended, its result not yet
    // taken.
    bool Ended(unsigned number);
    // Waits until request `number` has ended or been replaced, then Take.
    std::optional<FindResult> WaitFor(unsigned number);
    // The strong count of request `number` (FindResult::strongCountFollows)
    // once it is ready, provided no newer request was made; given once.
    std::optional<std::size_t> TakeStrongCount(unsigned number);

private:
    class Collector;
    void Run(std::stop_token stop);

    std::function<void(unsigned)> done_;
    std::mutex mutex_;
    std::condition_variable_any wake_;  // a request came, or the worker is to end
    std::condition_variable ended_;     // a search ended
    std::optional<FindRequest> pending_;
    unsigned latest_ = 0;  // the number of the newest request
    // latest_ as the searching thread reads it between records.
    std::atomic<unsigned> newest_{0};
    std::optional<FindResult> finished_;
    unsigned finishedNumber_ = 0;
    std::optional<std::size_t> strongCount_;  // of request latest_, once counted
    std::jthread thread_;
};

}  // namespace karuno
