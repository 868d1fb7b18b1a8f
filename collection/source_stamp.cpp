/*
 * Reduces what stat reports to comparable stamps, with times as single 64-bit nanosecond counts,
 * and decides from two stamps and a reading time whether a cached reading still stands.
 */
#include "collection/source_stamp.h"

#include <time.h>

namespace karuno {

namespace {

// Widened before multiplying, so the product is 64-bit: 2 s and 5 ns give 2'000'000'005.
std::int64_t Nanoseconds(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

std::int64_t ModifiedNs(const struct stat& info) { return Nanoseconds(info.st_mtim); }

SourceStamp StampOf(const struct stat& info) {
    return {static_cast<std::int64_t>(info.st_size), Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim),
            static_cast<std::uint64_t>(info.st_ino), static_cast<std::uint64_t>(info.st_dev)};
}

std::optional<SourceStamp> StampOfFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return StampOf(info);
}

std::int64_t ClockNowNs() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

std::int64_t TimeGranularityNs(const SourceStamp& stamp) {
    constexpr std::int64_t Second = 1'000'000'000;
    // A fraction in either time is enough to show finer steps, and the margin drops from 2 s to 20
    // ms.
    const bool wholeSeconds = stamp.modifiedNs % Second == 0 && stamp.changedNs % Second == 0;
    return wholeSeconds ? 2 * Second : 20'000'000;
}

bool StampStillHolds(const SourceStamp& recorded, const SourceStamp& now, std::int64_t readNs) {
    if (!(recorded == now)) return false;
    // Racily clean: changed so shortly before it was read that a change
    // while it was read could carry the same times.
    const std::int64_t latest = readNs - TimeGranularityNs(recorded);
    // Strictly earlier: with whole-second times and a reading at 10 s the limit is 8 s, so a
    // change at 7 s passes and one at 8 s does not.
    return recorded.modifiedNs < latest && recorded.changedNs < latest;
}

}  // namespace karuno
