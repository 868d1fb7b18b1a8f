// The whole-text search: one pattern over the complete text of every record,
// folded (fuzzy) or only stripped of blanks and line breaks, in place.
#include "search/whole_text_search.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "collection/data_file.h"
#include "collection/empty_slots.h"
#include "collection/memo_store.h"
#include "matching/byte_frequencies.h"
#include "search/candidate_index.h"
#include "search/hit_list.h"

namespace karuno {

namespace {

// When the first data file's candidates are this many of its records or
// more, the term stands in nearly every record: reading the cache costs
// more than it saves, and the rest of the category is read whole.
constexpr int NearlyEveryRecord = 90;

// The threads of one search at most: each holds a record window, its
// matcher and, making sections, a builder and the sections not yet
// written (with its own malloc arena, about half a megabyte a thread), so
// that a search stays within 8 MB; four already read a category of a few
// hundred megabytes about as fast as the page cache hands it out.
constexpr unsigned MaxSearchThreads = 4;

// A category larger than this is searched on up to all cores.
constexpr std::int64_t ThreadedSearchThreshold = 32 * 1024 * 1024;

// What the search made of one data file, handed to the sink and the cache
// in file order.
struct FileOutcome {
    bool exists = false;
    bool kept = false;     // its cache section held
    bool dropped = false;  // it had none to keep (gone, or made anew)
    bool made = false;     // `section` is made anew
    std::string section;
    std::vector<FoundRecord> hits;
};

// What every file of one search shares, read only while files are searched.
struct Pass {
    const Collection& collection;
    const CollectionListing& listing;
    int category;
    std::optional<RecordMatcher::IndexedClauses> terms;  // the matcher's, for the candidate index
    CandidateCache cache;
    bool making = false;
    bool narrowing = false;
    RecordMatcher& matcher;  // made once, copied for each thread
    // The category's memo map, read once, when the matcher reads memos.
    std::optional<MemoStore> memos;
    const SlotsOfFiles* within = nullptr;  // the only records to read, or every one
    bool yearKeys = true;  // the sink wants the hits' year keys
};

// The matcher and buffers of one thread of a search.
class FileSearcher {
public:
    explicit FileSearcher(const Pass& pass) : pass_(pass), matcher_(pass.matcher), memos_(pass.memos) {
        if (pass.making) builder_.emplace();
    }

    FileOutcome Search(int f);

private:
    const Pass& pass_;
    RecordMatcher matcher_;
    std::optional<MemoStore> memos_;
    std::optional<CandidateSectionBuilder> builder_;
    RecordWindow window_;
    std::string sectionBytes_;
};

FileOutcome FileSearcher::Search(int f) {
    FileOutcome out;
    const CandidateCache& cache = pass_.cache;
    const std::optional<std::string> path =
        pass_.listing.Find(DataFilePath(pass_.collection.dataDir, pass_.category, f));
    if (!path) {
        out.dropped = cache.Holds(f);  // a data file gone
        return out;
    }
    out.exists = true;
    // The stamp is taken before the file is read: a change while it is
    // read shows as a stamp that no longer holds.
    const std::int64_t readNs = ClockNowNs();
    // A section is read only to narrow the search. For a term in nearly
    // every record the files are read as if there were no cache, and the
    // sections there are kept unread, at no cost: the next search that
    // reads one judges it, and a new cache file takes over only those
    // whose stamps hold.
    const bool keptUnread = !pass_.narrowing && cache.Holds(f);
    const bool wantsSection = pass_.narrowing && cache.Holds(f);
    std::optional<SourceStamp> stamp;
    if (wantsSection || (pass_.making && !keptUnread)) stamp = StampOfFile(*path);
    std::optional<CandidateSection> section;
    bool kept = keptUnread;
    bool restamped = false;
    if (stamp && wantsSection) {
        const RecordsDigestReader digest = [&] {
            return ReadRecordsDigest(pass_.collection, pass_.category, f);
        };
        section = cache.SectionFor(f, *stamp, sectionBytes_, digest, &restamped);
    }
    // A section found still good by its records is written back stamped anew.
    if (restamped && pass_.making) {
        out.dropped = true;
        out.made = true;
        out.section = sectionBytes_;
    }
    SlotSet wanted = SlotSet::All();
    if (section) {
        wanted = section->CandidatesOfClauses(*pass_.terms);
        // A damaged block narrowed nothing: the section is made again.
        if (section->Damaged()) {
            section.reset();
            wanted = SlotSet::All();
        }
    }
    const bool making = !section && !kept && pass_.making && stamp;
    if (section || kept) {
        out.kept = !out.made;
    } else if (making) {
        out.dropped = true;
    }
    // A record may be found by its memo, which the candidate index does not
    // hold: the records with a memo are read as well.
    if (memos_) {
        LoadMemoBlock(*memos_, f);
        if (section) {
            for (int s = 0; s < SlotsPerFile; ++s)
                if (!MemoEntry(*memos_, s).empty()) wanted.Add(s);
        }
    }
    if (pass_.within) wanted &= (*pass_.within)[static_cast<std::size_t>(f)];
    if (wanted.Empty()) return out;  // no record of the file can match: it is never opened

    // The file the search's listing found, which may be newer than the
    // collection's own.
    const bool opened = BeginRecordWindowOf(window_, *path, true);
    // The empty slots come from the table the window has just read, not
    // from the collection's start: a command that only searches never
    // reads the offset tables twice.
    const bool tableRead = opened && window_.readError == 0;
    for (int s = 0; s < SlotsPerFile; ++s) {
        if (!wanted.Has(s)) continue;
        // The window's buffer always holds a NUL at the end of the bytes
        // read, so the record's text ends inside it even when damaged.
        const std::span<char> record = RecordInWindow(window_, s);
        char* text = record.data();
        // Indexed before the match may fold the text in place.
        if (making) builder_->AddRecord(s, text);
        // The year key is read before anything may change the text.
        std::optional<std::uint16_t> key;
        if (matcher_.MayChangeText() && pass_.yearKeys) key = RecordYearKey(pass_.category, record);
        const std::string_view memo = memos_ ? MemoEntry(*memos_, s) : std::string_view();
        if (!matcher_.Matches(text, std::strlen(text), memo)) continue;
        // No record to find, even by its memo.
        if (IsEmptySlotInWindow(window_, tableRead, pass_.category, s)) continue;
        // Without year keys every hit has none (0).
        const std::uint16_t year = key ? *key : pass_.yearKeys ? RecordYearKey(pass_.category, record) : 0;
        out.hits.push_back({f, s, year});
    }
    EndRecordWindow(window_);
    if (making) {
        std::string made = builder_->Finish(*stamp, readNs);
        // A file that could not be read is read again, and indexed, next time.
        if (opened) {
            out.section = std::move(made);
            out.made = true;
        }
    }
    return out;
}

// The byte counts the matchers choose their anchors by: the first data
// file's cache section's, else those of its first window.
ByteCounts FirstCounts(Pass& pass) {
    std::string bytes;
    for (int f = 0; f < FilesPerCategory; ++f) {
        const std::optional<std::string> path =
            pass.listing.Find(DataFilePath(pass.collection.dataDir, pass.category, f));
        if (!path) continue;
        if (pass.cache.Holds(f)) {
            const std::optional<SourceStamp> stamp = StampOfFile(*path);
            if (const std::optional<CandidateSection> section =
                    stamp ? pass.cache.SectionFor(f, *stamp, bytes) : std::nullopt) {
                // A term in nearly every record of the first file: the rest
                // is read whole.
                const bool nearlyEvery =
                    pass.narrowing && section->CandidatesOfClauses(*pass.terms).Count() >= NearlyEveryRecord;
                // A damaged block tells nothing: the file is counted as if
                // it had no section, so that the search makes it again.
                if (!section->Damaged()) {
                    if (nearlyEvery) pass.narrowing = false;
                    return section->Counts();
                }
            }
        }
        RecordWindow window;
        BeginRecordWindowOf(window, *path, true);
        const ByteCounts counts =
            CountBytes(std::string_view(window.buffer.data(), static_cast<std::size_t>(window.bytesInWindow)));
        EndRecordWindow(window);
        return counts;
    }
    return CountsFromRanks();
}

// Whether some data file of the pass has no section at all, so that the
// pass makes one.
bool SectionsMissing(const Pass& pass) {
    for (int f = 0; f < FilesPerCategory; ++f)
        if (!pass.cache.Holds(f) && pass.listing.Find(DataFilePath(pass.collection.dataDir, pass.category, f)))
            return true;
    return false;
}

// Hands one file's outcome to the cache and the sink; false when the sink
// stopped the search.
bool Deliver(int f, const FileOutcome& out, std::optional<CandidateCacheUpdate>& update, HitSink& sink) {
    if (update) {
        if (out.kept) update->Keep(f);
        if (out.dropped) update->Drop(f);
        if (out.made) update->Put(f, out.section);
    }
    if (!out.exists) return true;
    for (const FoundRecord& hit : out.hits)
        if (!sink.Add(hit)) return false;
    return sink.FileDone(f);
}

// The files searched on `threads` threads, their outcomes delivered in file
// order on the calling thread as soon as each is ready.
bool SearchOnThreads(const Pass& pass, unsigned threads, std::optional<CandidateCacheUpdate>& update, HitSink& sink) {
    std::vector<std::optional<FileOutcome>> outcomes(FilesPerCategory);
    std::mutex mutex;
    std::condition_variable ready;
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    std::vector<std::jthread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            FileSearcher searcher(pass);
            for (int f = next++; f < FilesPerCategory && !stop; f = next++) {
                FileOutcome out = searcher.Search(f);
                const std::lock_guard lock(mutex);
                outcomes[f] = std::move(out);
                ready.notify_one();
            }
        });
    }
    for (int f = 0; f < FilesPerCategory; ++f) {
        std::unique_lock lock(mutex);
        ready.wait(lock, [&] { return outcomes[f].has_value(); });
        const FileOutcome out = std::move(*outcomes[f]);
        outcomes[f].reset();
        lock.unlock();
        if (!Deliver(f, out, update, sink)) {
            stop = true;
            return false;
        }
    }
    return true;
}

}  // namespace

bool SearchWholeText(const Collection& collection, const CollectionListing& listing, int category,
                     const WholeTextQuery& query, HitSink& sink, CandidateIndexUse indexUse,
                     const SlotsOfFiles* within) {
    // The query made ready once; a query its caller did not check finds
    // nothing. Its byte-level search is made below, once the category's
    // byte counts are known, and copied for each thread.
    auto made = RecordMatcher::Make(query, category, true);
    if (!std::holds_alternative<RecordMatcher>(made)) return true;
    RecordMatcher& matcher = std::get<RecordMatcher>(made);
    Pass pass{collection, listing, category, matcher.IndexedTerms(), {}, false, false, matcher, std::nullopt, within};
    if (matcher.ReadsMemos()) LoadMemoMap(pass.memos.emplace(), collection, category);
    pass.yearKeys = sink.WantsYearKeys();

    // The candidate index: read where its sections can be trusted, and made
    // anew where they cannot when the caller asks for it.
    const std::optional<std::string> folder = CandidateCacheFolder(collection.dataDir);
    // A search the index cannot narrow (a range, a query without a clause
    // of words over the whole record) neither reads nor makes it.
    pass.making = folder && pass.terms && indexUse == CandidateIndexUse::MakeIndex && within == nullptr;
    if (folder && (pass.terms || pass.making)) pass.cache = CandidateCache::Open(*folder, category, collection.dataDir);
    pass.narrowing = pass.terms.has_value();
    // Each term is looked for by the byte that is rarest in the category's
    // own text. Records are folded only around the places where a term may
    // stand.
    pass.matcher.LookFirstForRarest(FirstCounts(pass));
    std::optional<CandidateCacheUpdate> update;
    if (pass.making) update.emplace(collection, listing, category, *folder, pass.cache);

    // A large category on up to all cores, the hits still in file and slot
    // order; a small one on this thread. Making sections costs many times
    // a scan (every record folded whole, every byte pair noted), so a
    // search that makes some goes on all cores from the index's own size.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::int64_t threadedFrom =
        pass.making && SectionsMissing(pass) ? CandidateIndexThreshold : ThreadedSearchThreshold;
    if (cores > 1 && CategoryBytes(collection, listing, category) > threadedFrom) {
        if (!SearchOnThreads(pass, std::min(cores, MaxSearchThreads), update, sink))
            return false;
    } else {
        FileSearcher searcher(pass);
        for (int f = 0; f < FilesPerCategory; ++f)
            if (!Deliver(f, searcher.Search(f), update, sink)) return false;
    }
    if (update) update->Commit();
    return true;
}

}  // namespace karuno
