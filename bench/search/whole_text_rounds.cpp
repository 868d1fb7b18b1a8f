// The whole-text search alone, in one process, over any collection:
//   karuno-whole-text-rounds ROUNDS DIR CATEGORY TEXT [plain|fuzzy|strong]
// Runs the search once uncounted (which reads the data into the page
// cache, and makes the candidate index where the search makes it), then
// ROUNDS times (reading the index only, as the window does), and prints one line of JSON: the hits and the milliseconds
// of every round. What krn adds around it (the process, the scan of the
// folder, the printing) is left out, so that the search's own cost shows.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "collection/collection_files.h"
#include "search/candidate_index.h"
#include "search/search_conditions.h"
#include "search/whole_text_search.h"
#include "text/cp932.h"

namespace {

using namespace karuno;

class CountingSink : public HitSink {
public:
    bool Add(const FoundRecord&) override {
        ++hits;
        return true;
    }
    int hits = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || argc > 6) {
        std::fprintf(stderr, "usage: karuno-whole-text-rounds ROUNDS DIR CATEGORY TEXT [plain|fuzzy|strong]\n");
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    const int category = std::atoi(argv[3]);
    const std::string_view level = argc == 6 ? argv[5] : "plain";
    const auto text = Utf8ToCp932(argv[4]);
    if (rounds < 1 || category < 0 || category >= CategoryTotal || !text ||
        (level != "plain" && level != "fuzzy" && level != "strong")) {
        std::fprintf(stderr, "karuno-whole-text-rounds: bad ROUNDS, CATEGORY (0..5), TEXT or level\n");
        return 2;
    }
    WholeTextQuery query;
    query.level = level == "strong" ? FoldLevel::Strong : level == "plain" ? FoldLevel::Stripped : FoldLevel::Fuzzy;
    query.pattern = WholeTextPattern(*text, query.level);

    Collection collection;
    const std::string dir = argv[2];
    collection.dataDir = dir.back() == '/' ? dir : dir + "/";
    ScanCollection(collection);
    // As krn does: a large category gets its candidate index at its first search.
    const CandidateIndexUse firstUse =
        CategoryBytes(collection, collection.listing, category) > CandidateIndexThreshold ? CandidateIndexUse::MakeIndex
                                                                                          : CandidateIndexUse::ReadIndex;
    CountingSink first;
    SearchWholeText(collection, collection.listing, category, query, first, firstUse);
    std::printf("{\"hits\": %d, \"ms\": [", first.hits);
    for (int r = 0; r < rounds; ++r) {
        CountingSink sink;
        const auto start = std::chrono::steady_clock::now();
        SearchWholeText(collection, collection.listing, category, query, sink);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        std::printf("%s%.4f", r == 0 ? "" : ", ", took.count());
    }
    std::printf("]}\n");
    return 0;
}
