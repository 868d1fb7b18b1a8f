// The whole-text search: one pattern over the complete text of every record,
// folded (fuzzy) or only stripped of blanks and line breaks, in place.
#include "search/whole_text_search.h"

#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "collection/data_file.h"
#include "matching/folded_search.h"
#include "matching/match_pattern.h"
#include "matching/strong_search.h"
#include "search/candidate_index.h"
#include "search/hit_list.h"
#include "search/query_match.h"

namespace karuno {

namespace {

// The terms the candidate index can narrow the search by: every term of a
// plain or fuzzy pattern that is no range and has no empty term (those, the
// strong fold and queries are read whole).
std::optional<std::vector<std::string_view>> IndexedTerms(const WholeTextQuery& query) {
    const char* pattern = query.pattern.c_str();
    if (query.query || query.Level() == FoldLevel::Strong || ReadRange(pattern)) return std::nullopt;
    std::vector<std::string_view> terms;
    if (!EveryTerm(pattern, [&](std::string_view term) {
            terms.push_back(term);
            return !term.empty();
        }))
        return std::nullopt;
    return terms;
}

// When the first data file's candidates are this many of its records or
// more, the term stands in nearly every record: reading the cache costs
// more than it saves, and the rest of the category is read whole.
constexpr int NearlyEveryRecord = 90;

}  // namespace

bool SearchWholeText(const Collection& collection, const CollectionListing& listing, int category,
                     const WholeTextQuery& query, HitSink& sink, CandidateIndexUse indexUse) {
    const char* pattern = query.pattern.c_str();
    // Folding, and stripping for a range pattern, change the record in
    // place; otherwise its year key is read for the hits only.
    const FoldLevel level = query.Level();
    const bool changesText = level == FoldLevel::Fuzzy || ReadRange(pattern).has_value();
    // The strong fold may lengthen a record, so a record that may hold the
    // pattern is folded into a buffer of the search's own.
    StrongPatternSearch strongSearch(pattern);
    std::optional<QueryMatcher> queryMatcher;
    if (query.query) {
        auto made = QueryMatcher::Make(*query.query, category, level, true);
        // A query its caller did not check finds nothing.
        if (!std::holds_alternative<QueryMatcher>(made)) return true;
        queryMatcher.emplace(std::move(std::get<QueryMatcher>(made)));
    }
    // Made once the first data file is reached: each term is looked for by
    // the byte that is rarest in the category's own text (by the candidate
    // index's counts, else those of the first window read). Records are
    // folded only around the places where a term may stand.
    std::optional<StrippedPatternSearch> plainSearch;
    std::optional<FoldedPatternSearch> foldedSearch;
    const auto prepare = [&](const ByteCounts& counts) {
        plainSearch.emplace(pattern, counts);
        if (level == FoldLevel::Fuzzy) foldedSearch.emplace(pattern, counts);
    };

    // The candidate index: read where its sections can be trusted, and made
    // anew where they cannot when the caller asks for it.
    const std::optional<std::vector<std::string_view>> terms = IndexedTerms(query);
    const std::optional<std::string> folder = CandidateCacheFolder(collection.dataDir);
    const bool making = folder && indexUse == CandidateIndexUse::MakeIndex;
    CandidateCache cache;
    if (folder && (terms || making)) cache = CandidateCache::Open(*folder, category);
    bool narrowing = terms.has_value();
    bool firstSection = true;
    std::string sectionBytes;
    std::optional<CandidateCacheUpdate> update;
    std::optional<CandidateSectionBuilder> builder;  // a megabyte: only when making
    if (making) {
        update.emplace(collection, listing, category, *folder, cache);
        builder.emplace();
    }

    RecordWindow window;
    for (int f = 0; f < FilesPerCategory; ++f) {
        const std::optional<std::string> path = listing.Find(DataFilePath(collection.dataDir, category, f));
        if (!path) {
            if (update && cache.Holds(f)) update->Drop(f);  // a data file gone
            continue;
        }
        // The stamp is taken before the file is read: a change while it is
        // read shows as a stamp that no longer holds.
        const std::int64_t readNs = ClockNowNs();
        std::optional<SourceStamp> stamp;
        if (cache.Holds(f) || making) stamp = StampOfFile(*path);
        std::optional<CandidateSection> section;
        if (stamp && cache.Holds(f)) section = cache.SectionFor(f, *path, *stamp, sectionBytes);
        SlotSet wanted = SlotSet::All();
        bool makingThis = false;
        if (section) {
            if (update) update->Keep(f, section->Bytes());
            if (!plainSearch) prepare(section->Counts());
            if (narrowing) {
                wanted = section->Candidates(*terms);
                if (firstSection && wanted.Count() >= NearlyEveryRecord) narrowing = false;
            }
            firstSection = false;
        } else if (update && stamp) {
            update->Drop(f);
            makingThis = true;
        }
        if (wanted.Empty()) {
            if (!sink.FileDone(f)) return false;
            continue;  // no record of the file can match: it is never opened
        }
        const bool opened = BeginRecordWindow(window, collection, category, f, true);
        if (!plainSearch)
            prepare(CountBytes(std::string_view(window.buffer.data(), static_cast<std::size_t>(window.bytesInWindow))));
        bool going = true;
        for (int s = 0; s < SlotsPerFile && going; ++s) {
            if (!wanted.Has(s)) continue;
            // The window's buffer always holds a NUL at the end of the bytes
            // read, so the record's text ends inside it even when damaged.
            const std::span<char> record = RecordInWindow(window, s);
            char* text = record.data();
            // Indexed before the match may fold the text in place.
            if (makingThis) builder->AddRecord(s, text);
            // The year key is read before anything may change the text.
            std::optional<std::uint16_t> key;
            if (changesText) key = RecordYearKey(category, record);
            // Unfolded, the record is matched as stripped of blanks, without
            // stripping it first.
            bool matched = false;
            if (queryMatcher) {
                matched = queryMatcher->Matches(text);
            } else if (level == FoldLevel::Strong) {
                matched = strongSearch.Matches(text);
            } else {
                matched = level == FoldLevel::Fuzzy ? foldedSearch->Matches(text, std::strlen(text))
                                                    : plainSearch->Matches(text);
            }
            if (!matched) continue;
            going = sink.Add({f, s, key ? *key : RecordYearKey(category, record)});
        }
        EndRecordWindow(window);
        // A file that could not be read is read again, and indexed, next time.
        if (makingThis) {
            std::string made = builder->Finish(*stamp, readNs, *path);
            if (going && opened) update->Put(f, made);
        }
        if (!going || !sink.FileDone(f)) return false;
    }
    if (update) update->Commit();
    return true;
}

}  // namespace karuno
