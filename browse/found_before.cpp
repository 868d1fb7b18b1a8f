/*
 * Stamps a category's files and remembers the hits of finished searches, to limit what a narrower
 * search must read. StampsOf comes before the search, and Keep stores its stamps with the hits
 * afterwards. Within compares those stamps with fresh ones and turns the hits of one kept search
 * into a set of slots per data file.
 */
#include "browse/found_before.h"

#include "search/query_narrowing.h"

namespace karuno {

namespace {

constexpr std::size_t SearchesKept = 4;

std::optional<SourceStamp> StampInListing(const CollectionListing& listing, const std::string& path) {
    return StampOfFile(listing.Find(path).value_or(path));
}

// Whether a file stamped `then` before a search read it is the same now.
bool Unchanged(const std::optional<SourceStamp>& then, const std::optional<SourceStamp>& now, std::int64_t takenNs) {
    // A file missing both times counts as unchanged; one that appeared or vanished in between
    // counts as changed.
    if (!then || !now) return !then && !now;
    return StampStillHolds(*then, *now, takenNs);
}

}  // namespace

CategoryStamps StampsOf(const Collection& collection, const CollectionListing& listing, int category) {
    CategoryStamps stamps;
    stamps.takenNs = ClockNowNs();
    for (int f = 0; f < FilesPerCategory; ++f)
        if (const std::optional<std::string> path = listing.Find(DataFilePath(collection.dataDir, category, f)))
            stamps.files[static_cast<std::size_t>(f)] = StampOfFile(*path);
    stamps.memos = StampInListing(listing, MemoFilePath(collection.dataDir, category));
    return stamps;
}

std::optional<SlotsOfFiles> FoundBefore::Within(const std::string& dataDir, int category, const WholeTextQuery& query,
                                                const CategoryStamps& now) const {
    const Search* fewest = nullptr;
    for (const Search& search : searches_) {
        if (search.dataDir != dataDir || search.category != category) continue;
        // On equal counts the newer search stays, since the newest come first.
        if (fewest != nullptr && fewest->hits.size() <= search.hits.size()) continue;
        if (!Unchanged(search.stamps.memos, now.memos, search.stamps.takenNs)) continue;
        if (Narrows(query, search.query, category)) fewest = &search;
    }
    if (fewest == nullptr) return std::nullopt;
    SlotsOfFiles within{};
    for (const FoundRecord& hit : fewest->hits) within[static_cast<std::size_t>(hit.fileNumber)].Add(hit.slot);
    // A changed file may hold new matches in any slot, so its earlier hits cannot limit the
    // reading.
    for (std::size_t f = 0; f < within.size(); ++f)
        if (!Unchanged(fewest->stamps.files[f], now.files[f], fewest->stamps.takenNs)) within[f] = SlotSet::All();
    return within;
}

void FoundBefore::Keep(const std::string& dataDir, int category, const WholeTextQuery& query, CategoryStamps stamps,
                       std::vector<FoundRecord> hits) {
    searches_.push_front(Search{dataDir, category, query, std::move(stamps), std::move(hits)});
    // The oldest of the category goes, so that a search of every category
    // keeps as many of each as one of a single category.
    std::size_t ofCategory = 0;
    for (auto search = searches_.begin(); search != searches_.end(); ++search) {
        // Counts searches of this category whatever their dataDir: with four kept, the new one
        // makes five and the fifth, the oldest, is erased. The loop must end there, as erasing
        // invalidates the iterator.
        if (search->category != category || ++ofCategory <= SearchesKept) continue;
        searches_.erase(search);
        break;
    }
}

}  // namespace karuno
