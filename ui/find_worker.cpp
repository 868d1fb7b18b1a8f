/*
 * Runs whole-text searches on a background thread, where only the newest request counts. Start and
 * Cancel raise latest_ and copy it to newest_; Run takes the pending request, searches, stores the
 * result if its number is still the latest, and posts that number to the window so that Take can
 * fetch it. mutex_ guards the request, the result and latest_, while newest_ is atomic so that a
 * running search can watch it without the lock.
 */
#include "ui/find_worker.h"

namespace karuno::ui {

using namespace platform;

// Collects the hits of one request and stops the search as soon as a newer
// request has been made.
class FindWorker::Collector final : public HitSink {
public:
    Collector(const std::atomic<unsigned>& newest, unsigned number) : newest_(newest), number_(number) {}

    bool Add(const FoundRecord& hit) override {
        if (Replaced()) return false;
        result.hits.push_back(hit);
        return true;
    }
    bool FileDone(int fileNumber) override {
        result.lastFile = fileNumber;
        return !Replaced();
    }
    // Relaxed order is enough for this early stop, because Run compares the numbers again under
    // the mutex before it keeps a result.
    bool Replaced() const { return newest_.load(std::memory_order_relaxed) != number_; }

    FindResult result;

private:
    const std::atomic<unsigned>& newest_;
    unsigned number_;
};

FindWorker::FindWorker(WindowHandle window, unsigned message)
    : window_(window), message_(message), thread_([this](std::stop_token stop) { Run(stop); }) {}

FindWorker::~FindWorker() {
    // Cancelling first makes a running search give up at its next hit or file, so that the join
    // need not wait for its end.
    Cancel();
    thread_.request_stop();
    thread_.join();
}

unsigned FindWorker::Start(FindRequest request) {
    std::lock_guard lock(mutex_);
    ++latest_;
    newest_.store(latest_);
    // A request the thread has not taken yet is replaced and never searched.
    pending_ = std::move(request);
    finished_.reset();
    wake_.notify_one();
    return latest_;
}

void FindWorker::Cancel() {
    std::lock_guard lock(mutex_);
    ++latest_;
    newest_.store(latest_);
    pending_.reset();
    finished_.reset();
    done_.notify_all();
}

std::optional<FindResult> FindWorker::Take(unsigned number) {
    std::lock_guard lock(mutex_);
    if (!finished_ || finishedNumber_ != number || number != latest_) return std::nullopt;
    std::optional<FindResult> result = std::move(finished_);
    // A moved-from optional still counts as filled; without the reset a second Take would give a
    // hollow result.
    finished_.reset();
    return result;
}

std::optional<FindResult> FindWorker::WaitFor(unsigned number) {
    {
        // The block releases the lock before Take, which locks the same mutex.
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return (finished_ && finishedNumber_ == number) || number != latest_; });
    }
    return Take(number);
}

void FindWorker::Run(std::stop_token stop) {
    while (true) {
        FindRequest request;
        unsigned number = 0;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [&] { return pending_.has_value(); })) return;
            request = std::move(*pending_);
            pending_.reset();
            // Read under the same lock as the request, so that the two belong together.
            number = latest_;
        }
        Collector collector(newest_, number);
        SearchWholeText(request.collection, *request.listing, request.category, request.query, collector);
        {
            std::lock_guard lock(mutex_);
            if (number != latest_) continue;
            finished_ = std::move(collector.result);
            finishedNumber_ = number;
            done_.notify_all();
        }
        // A newer request may come in before this message is handled; Take then refuses the old
        // number.
        PostMessage(window_, message_, number, 0);
    }
}

}  // namespace karuno::ui
