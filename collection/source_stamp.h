#pragma once
// What a cache records of the file it was made from, and the rule for when
// it may still stand in for that file.
//
// A cache is trusted only while the file's size, modification time, change
// time, inode and device are what the cache recorded, and only when the
// file had last been changed well before it was read: a file changed
// within the timestamp granularity of that moment may have been changed
// again while it was read without its times showing it (the "racily
// clean" case of Git's index). Such a cache is ignored and made again.

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

namespace karuno {

struct SourceStamp {
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;  // st_mtim in nanoseconds
    std::int64_t changedNs = 0;   // st_ctim in nanoseconds
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
    friend bool operator==(const SourceStamp&, const SourceStamp&) = default;
};

SourceStamp StampOf(const struct stat& info);
// The stamp of the file at `path` (links followed); nothing when it cannot
// be asked.
std::optional<SourceStamp> StampOfFile(const std::string& path);
// The modification time of `info`, in nanoseconds.
std::int64_t ModifiedNs(const struct stat& info);

// The time now by the clock file times are taken from, in nanoseconds.
std::int64_t ClockNowNs();

// How coarse the file system of a file keeps its times, as far as its
// stamp shows: a file system that keeps whole seconds (or 2-second steps)
// leaves the nanoseconds of both times 0; one that keeps nanoseconds still
// takes them from a clock that moves in ticks of a few milliseconds.
std::int64_t TimeGranularityNs(const SourceStamp& stamp);

// Whether a cache that recorded `recorded` for a file it read at `readNs`
// (ClockNowNs just before the stamp was taken) may stand in for the file
// whose stamp is now `now`: the stamps are equal, and the file's times lie
// more than their granularity before the reading.
bool StampStillHolds(const SourceStamp& recorded, const SourceStamp& now, std::int64_t readNs);

}  // namespace karuno
