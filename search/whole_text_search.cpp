// The whole-text search: one pattern over the complete text of every record,
// folded (fuzzy) or only stripped of blanks and line breaks, in place.
#include "search/whole_text_search.h"

#include <cstring>
#include <optional>

#include "collection/data_file.h"
#include "matching/folded_search.h"
#include "matching/match_pattern.h"
#include "matching/strong_fold.h"
#include "search/hit_list.h"
#include "search/query_match.h"

namespace karuno {

bool SearchWholeText(const Collection& collection, const CollectionListing& listing, int category,
                     const WholeTextQuery& query, HitSink& sink) {
    const char* pattern = query.pattern.c_str();
    // Folding, and stripping for a range pattern, change the record in
    // place; otherwise its year key is read for the hits only.
    const FoldLevel level = query.Level();
    const bool changesText = level == FoldLevel::Fuzzy || ReadRange(pattern).has_value();
    // The strong fold may lengthen a record, so it is folded into a buffer
    // of its own.
    const PreparedPattern strongPattern(pattern);
    std::string strongText;
    std::optional<QueryMatcher> queryMatcher;
    if (query.query) {
        auto made = QueryMatcher::Make(*query.query, category, level, true);
        // A query its caller did not check finds nothing.
        if (!std::holds_alternative<QueryMatcher>(made)) return true;
        queryMatcher.emplace(std::move(std::get<QueryMatcher>(made)));
    }
    // Made once the first data file's window is read: each term is looked
    // for by the byte that is rarest in the category's own text. Records are
    // folded only around the places where a term may stand.
    std::optional<StrippedPatternSearch> plainSearch;
    std::optional<FoldedPatternSearch> foldedSearch;

    RecordWindow window;
    for (int f = 0; f < FilesPerCategory; ++f) {
        if (!listing.Find(DataFilePath(collection.dataDir, category, f))) continue;
        BeginRecordWindow(window, collection, category, f, true);
        if (!plainSearch) {
            const ByteCounts counts =
                CountBytes(std::string_view(window.buffer.data(), static_cast<std::size_t>(window.bytesInWindow)));
            plainSearch.emplace(pattern, counts);
            if (level == FoldLevel::Fuzzy) foldedSearch.emplace(pattern, counts);
        }
        bool going = true;
        for (int s = 0; s < SlotsPerFile && going; ++s) {
            // The window's buffer always holds a NUL at the end of the bytes
            // read, so the record's text ends inside it even when damaged.
            const std::span<char> record = RecordInWindow(window, s);
            char* text = record.data();
            // The year key is read before anything may change the text.
            std::optional<std::uint16_t> key;
            if (changesText) key = RecordYearKey(category, record);
            // Unfolded, the record is matched as stripped of blanks, without
            // stripping it first.
            bool matched = false;
            if (queryMatcher) {
                matched = queryMatcher->Matches(text);
            } else if (level == FoldLevel::Strong) {
                StrongFoldText(text, strongText);
                matched = strongPattern.Matches(strongText);
            } else {
                matched = level == FoldLevel::Fuzzy ? foldedSearch->Matches(text, std::strlen(text))
                                                    : plainSearch->Matches(text);
            }
            if (!matched) continue;
            going = sink.Add({f, s, key ? *key : RecordYearKey(category, record)});
        }
        EndRecordWindow(window);
        if (!going || !sink.FileDone(f)) return false;
    }
    return true;
}

}  // namespace karuno
