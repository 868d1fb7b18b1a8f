#pragma once
// The find box's searches, off the window's thread: one worker thread runs
// the whole-text search of the newest request; a newer request stops an
// older search at its next record, so that typing never waits for one.
// When a search has gone through the category, the worker posts a message
// to a window, and the window takes the result on its own thread.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "collection/collection_files.h"
#include "platform/platform.h"
#include "search/hit_sink.h"
#include "search/whole_text_search.h"

namespace karuno::ui {

struct FindRequest {
    Collection collection;  // a copy: the window's may change meanwhile
    std::shared_ptr<const CollectionListing> listing;
    int category = 0;
    WholeTextQuery query;
};

struct FindResult {
    std::vector<FoundRecord> hits;  // in file and slot order
    int lastFile = -1;              // the last data file gone through, -1 for none
};

class FindWorker {
public:
    // When a search has ended, `message` goes to `window` with the request's
    // number as wordParam.
    FindWorker(platform::WindowHandle window, unsigned message);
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
    // Waits until request `number` has ended or been replaced, then Take.
    std::optional<FindResult> WaitFor(unsigned number);

private:
    class Collector;
    void Run(std::stop_token stop);

    platform::WindowHandle window_;
    unsigned message_;
    std::mutex mutex_;
    std::condition_variable_any wake_;  // a request came, or the worker is to end
    std::condition_variable done_;      // a search ended
    std::optional<FindRequest> pending_;
    unsigned latest_ = 0;  // the number of the newest request
    // latest_ as the searching thread reads it between records.
    std::atomic<unsigned> newest_{0};
    std::optional<FindResult> finished_;
    unsigned finishedNumber_ = 0;
    std::jthread thread_;
};

}  // namespace karuno::ui
