#pragma once
// Small helpers shared by the collection suites.

#include <string>
#include <vector>

#include "collection/collection_files.h"
#include "collection/index_record.h"

namespace karuno::testing {

inline Collection CollectionIn(const std::string& dataDir) {
    Collection collection;
    collection.dataDir = dataDir;
    return collection;
}

// A record of exactly `size` bytes (at least 20): the field lines
// "<tag>.<k>", a comment line of filler, the end line "---".
inline std::string SizedRecord(const std::string& tag, int fieldCount, std::size_t size) {
    std::string fields;
    for (int k = 0; k < fieldCount; ++k) fields += tag + "." + std::to_string(k) + "\r\n";
    const std::string end = "---\r\n";
    std::string comment = "\r\n";
    if (fields.size() + comment.size() + end.size() < size)
        comment.insert(0, size - fields.size() - comment.size() - end.size(), 'c');
    return (fields + comment + end).substr(0, size);
}

// Records the index files of `category` as they are now, and its data
// files, as the builder records what it built: index files written by a
// test are then judged by their contents alone.
inline void VouchForIndexFiles(Collection& collection, int category) {
    RereadListing(collection);
    IndexStamps stamps;
    for (int f = 1; f <= Categories[category].slotCount; ++f) {
        const auto path = collection.listing.Find(IndexFilePath(collection.dataDir, category, f));
        if (!path) continue;
        if (const auto stamp = StampOfFile(*path)) stamps[path->substr(path->rfind('/') + 1)] = *stamp;
    }
    // As a build that began a minute later than now: no data file is racily clean.
    WriteIndexRecord(collection, category, SeeDataFiles(collection, category), ClockNowNs() + 60'000'000'000, stamps);
}

}  // namespace karuno::testing
