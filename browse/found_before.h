#pragma once
// What the find worker found before, kept so that the search of a query
// that narrows an earlier one (the next key of a word being typed) reads
// only the earlier hits: the same hits as a search of every record, since
// a record the narrower query finds is one the earlier found
// (query_narrowing.h). A data file changed since it was searched (by its
// stamp, collection/source_stamp.h) is read whole, and a changed memo file
// leaves the earlier hits unused.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "collection/collection_files.h"
#include "collection/source_stamp.h"
#include "search/hit_sink.h"
#include "search/whole_text_search.h"

namespace karuno {

// The stamps of a category's data files and memo file, taken before a
// search reads them.
struct CategoryStamps {
    std::int64_t takenNs = 0;
    std::array<std::optional<SourceStamp>, FilesPerCategory> files;
    std::optional<SourceStamp> memos;
};
CategoryStamps StampsOf(const Collection& collection, const CollectionListing& listing, int category);

class FoundBefore {
public:
    // The records a search of `query` in `category` of the collection at
    // `dataDir` needs to read, its files stamped `now` (through the listing
    // it reads): nothing when every record is to be read.
    std::optional<SlotsOfFiles> Within(const std::string& dataDir, int category, const WholeTextQuery& query,
                                       const CategoryStamps& now) const;
    // Keeps the hits of a search gone through whole, the files stamped
    // `stamps` before it read them.
    void Keep(const std::string& dataDir, int category, const WholeTextQuery& query, CategoryStamps stamps,
              std::vector<FoundRecord> hits);

private:
    struct Search {
        std::string dataDir;
        int category = 0;
        WholeTextQuery query;
        CategoryStamps stamps;
        std::vector<FoundRecord> hits;
    };
    // The newest first; a few of each category, so that a key taken back
    // finds the search of the text before it.
    std::deque<Search> searches_;
};

}  // namespace karuno
