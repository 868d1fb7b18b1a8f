#pragma once
// Small helpers shared by the collection suites.

#include <string>
#include <vector>

#include "collection/collection_files.h"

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

}  // namespace karuno::testing
