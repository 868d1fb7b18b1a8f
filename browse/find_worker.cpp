/*
 * Runs whole-text searches on a thread of its own, where a newer request replaces an older one.
 * Start and Cancel raise latest_ under mutex_ and copy it to newest_, which a running search reads
 * without the lock to stop early. Run publishes a result only while its number is still latest_,
 * then calls done_ on the worker thread; the caller fetches the result by number.
 */
#include "browse/find_worker.h"

#include <utility>

#include "browse/found_before.h"

namespace karuno {

// Collects the hits of one category of a request and stops the search as
// soon as a newer request has been made.
class FindWorker::Collector final : public HitSink {
public:
    // hits_ refers into `result`, which must therefore stay in place while the collector is in
    // use.
    Collector(const std::atomic<unsigned>& newest, unsigned number, FindResult& result, int category)
        : result_(result), newest_(newest), number_(number), hits_(result.hits[static_cast<std::size_t>(category)]) {}

    bool Add(const FoundRecord& hit) override {
        if (Replaced()) return false;
        hits_.push_back(hit);
        return true;
    }
    bool FileDone(int fileNumber) override {
        result_.lastFile = fileNumber;
        return !Replaced();
    }
    // Relaxed order is enough: this only ends work early, and Run compares the numbers again under
    // mutex_ before it publishes.
    bool Replaced() const { return newest_.load(std::memory_order_relaxed) != number_; }

private:
    FindResult& result_;
    const std::atomic<unsigned>& newest_;
    unsigned number_;
    std::vector<FoundRecord>& hits_;
};

// The thread may enter Run at once, so the members Run uses must be constructed before thread_.
FindWorker::FindWorker(std::function<void(unsigned request)> done)
    : done_(std::move(done)), thread_([this](std::stop_token stop) { Run(stop); }) {}

FindWorker::~FindWorker() {
    // Makes a running search see itself as replaced, so join need not wait for its full length,
    // and drops a pending request that Run would otherwise still pick up.
    Cancel();
    thread_.request_stop();
    thread_.join();
}

unsigned FindWorker::Start(FindRequest request) {
    std::lock_guard lock(mutex_);
    ++latest_;
    newest_.store(latest_);
    pending_ = std::move(request);
    finished_.reset();
    strongCount_.reset();
    wake_.notify_one();
    return latest_;
}

void FindWorker::Cancel() {
    std::lock_guard lock(mutex_);
    ++latest_;
    newest_.store(latest_);
    pending_.reset();
    finished_.reset();
    strongCount_.reset();
    ended_.notify_all();
}

std::optional<FindResult> FindWorker::Take(unsigned number) {
    std::lock_guard lock(mutex_);
    if (!finished_ || finishedNumber_ != number || number != latest_) return std::nullopt;
    std::optional<FindResult> result = std::move(finished_);
    // Moving from an optional leaves it engaged, so without the reset Ended would still report a
    // result already taken.
    finished_.reset();
    return result;
}

bool FindWorker::Ended(unsigned number) {
    std::lock_guard lock(mutex_);
    return finished_ && finishedNumber_ == number && number == latest_;
}

std::optional<std::size_t> FindWorker::TakeStrongCount(unsigned number) {
    std::lock_guard lock(mutex_);
    if (number != latest_) return std::nullopt;
    // Hands the count out once; before it is ready, or after it was taken, the answer is empty.
    return std::exchange(strongCount_, std::nullopt);
}

std::optional<FindResult> FindWorker::WaitFor(unsigned number) {
    {
        // The lock is released before Take, which locks mutex_ itself. If the request is replaced
        // in between, Take returns nothing.
        std::unique_lock lock(mutex_);
        ended_.wait(lock, [&] { return (finished_ && finishedNumber_ == number) || number != latest_; });
    }
    return Take(number);
}

void FindWorker::Run(std::stop_token stop) {
    FoundBefore foundBefore;
    while (true) {
        FindRequest request;
        unsigned number = 0;
        {
            std::unique_lock lock(mutex_);
            // Returns false only when a stop is requested and nothing is pending.
            if (!wake_.wait(lock, stop, [&] { return pending_.has_value(); })) return;
            request = std::move(*pending_);
            pending_.reset();
            // Read under the same lock as the request, so number and request belong together.
            number = latest_;
        }
        FindResult result;
        const bool every = request.category == EveryCategory;
        bool whole = true;
        // The next key of a word: in each category only what the text
        // before it found there.
        const std::string& folder = request.collection.dataDir;
        // Category 2 runs c = 2 alone; EveryCategory runs from 0 to CategoryTotal - 1. An
        // abandoned search ends the loop.
        for (int c = every ? 0 : request.category; c < (every ? CategoryTotal : request.category + 1) && whole; ++c) {
            CategoryStamps stamps = StampsOf(request.collection, *request.listing, c);
            const std::optional<SlotsOfFiles> within = foundBefore.Within(folder, c, request.query, stamps);
            Collector collector(newest_, number, result, c);
            whole = SearchWholeText(request.collection, *request.listing, c, request.query, collector,
                                    CandidateIndexUse::ReadIndex, within ? &*within : nullptr);
            // Hits of an abandoned search are incomplete; kept, they would make a later, narrower
            // search miss records.
            if (whole)
                foundBefore.Keep(folder, c, request.query, std::move(stamps), result.hits[static_cast<std::size_t>(c)]);
        }
        const std::size_t category = static_cast<std::size_t>(request.category);
        // `!every` is tested before hits[category] because EveryCategory is not the index of one
        // category.
        result.strongCountFollows = whole && !every && request.countStrongWhenNone &&
                                    request.query.level != FoldLevel::Strong && result.hits[category].empty();
        // Copied now, since `result` is moved away below.
        const bool count = result.strongCountFollows;
        {
            std::lock_guard lock(mutex_);
            if (number != latest_) continue;
            finished_ = std::move(result);
            finishedNumber_ = number;
            ended_.notify_all();
        }
        // Called without the lock, so that the callback can call Take or Start.
        done_(number);
        if (!count) continue;
        // When the search found nothing, the same pattern is searched at the Strong level. Only
        // the number of hits is published, and done_ is called a second time with the same request
        // number.
        FindResult strong;
        WholeTextQuery asStrong = request.query;
        asStrong.level = FoldLevel::Strong;
        Collector collector(newest_, number, strong, request.category);
        if (!SearchWholeText(request.collection, *request.listing, request.category, asStrong, collector)) continue;
        {
            std::lock_guard lock(mutex_);
            if (number != latest_) continue;
            strongCount_ = strong.hits[category].size();
        }
        done_(number);
    }
}

}  // namespace karuno
