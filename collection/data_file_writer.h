#pragma once
// The one way a collection's data files change: put a record into a slot,
// empty a slot, add records into free slots, several of them at once.
//
// A DataFileChange holds the writer lock of the collection (WriterLock, as
// the memo store's saves take it) from its making to its end, and reads
// every data file it changes from the disk under that lock, so that what
// another writer stored before it got the lock is what it changes. A
// record is replaced or emptied only while the file still holds the text
// the caller read it with: when another writer changed that record
// meanwhile, nothing of it is staged and the caller is told (and keeps its
// own text to offer again).
//
// Commit writes every changed file beside its target (temporary files,
// synced), then marks the category's index files stale (their lines may no
// longer match, although the record count may be unchanged), then renames
// all of them into place and syncs the folder; just before the renames the
// records as they were go to the collection's history
// (collection/change_history.h). After any failure, crash or
// kill each data file is exactly as before or exactly as after; a file
// replaced keeps its permissions and, where the user may give them, its
// owner and group; a link in a data file's place is replaced by a file of
// its own in the folder (never written through). Every file replaced is a
// new inode, which tells the caches keyed by a file's identity that it
// changed.
//
// Free slots: the empty slots (IsEmptyRecord) of the category's last data
// file, in slot order (or only those after its last record), then a new
// data file after it, filled up with empty records so that it holds 100 as
// every data file does.
//
// A data file whose offset table does not ascend (a damaged file) or that
// is larger than any data file can be is never rewritten: the change is
// refused and the file left as it is.

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collection/categories.h"
#include "collection/data_file.h"
#include "collection/file_replacement.h"
#include "collection/replaced_file.h"

namespace karuno {

// The largest data file a writer reads: the table, a gap and 100 records,
// each shorter than the record window.
inline constexpr std::int64_t DataFileMax = OffsetTableSize + static_cast<std::int64_t>(SlotsPerFile + 1) * WindowSize;

// The points of a commit, each named by what is done and what comes next.
enum class DataFileWritePoint {
    Written,    // every temporary file holds its new contents, synced; the stale mark is set next
    Marked,     // the index files are marked stale; the files are renamed into place next
    Committed,  // every file is in place; the lock is released next
};

enum class StageOutcome {
    Staged,         // the change waits for Commit
    RecordChanged,  // another writer changed the record meanwhile; nothing staged
    Refused,        // the change cannot be made (Problem() says why); nothing staged
};

// Why a record's text cannot go into a data file of `category`, or "" when
// it can: it must end with CR LF after an end line beginning with "---",
// no line before that may begin with "---", it must hold the category's
// field lines before its end line, hold no NUL or 0x1A byte and stay
// shorter than the record window.
std::string RecordTextProblem(int category, std::string_view text);

// The text of record `ref` as a writer compares it (the bytes from its
// offset to the next record's), read without the lock; "" for a slot
// without an offset or a data file that does not exist; nothing, with
// `problem` set, when the file cannot be read.
std::optional<std::string> ReadRecordText(const std::string& dataDir, int category, RecordRef ref,
                                          std::string& problem);

// The texts of all 100 records of the data file `path`, as ReadRecordText
// gives each.
std::optional<std::array<std::string, SlotsPerFile>> ReadRecordTexts(const std::string& path, std::string& problem);

class DataFileChange {
public:
    DataFileChange(std::string dataDir, int category, std::chrono::milliseconds wait = WriterLockWait);
    ~DataFileChange();
    DataFileChange(const DataFileChange&) = delete;
    DataFileChange& operator=(const DataFileChange&) = delete;

    bool IsHeld() const { return lock_.IsHeld(); }
    // The last refusal or failure, for the user.
    const std::string& Problem() const { return problem_; }

    // The record in `ref` as it stands under the lock, with the changes
    // staged so far; "" for an empty offset or an absent file; nothing when
    // the file cannot be read.
    std::optional<std::string> Record(RecordRef ref);

    // Stages `text` (a whole record, RecordTextProblem) into `ref`, when
    // the slot still holds `expected`. A slot of a data file that does not
    // exist yet is refused: new records are added.
    StageOutcome Put(RecordRef ref, std::string_view expected, std::string text);
    // Stages the empty record into `ref`, when it still holds `expected`.
    StageOutcome Empty(RecordRef ref, std::string_view expected);
    // Which slots of the last data file a record added may take: any empty
    // one, or only those after its last record (as pack --append fills it).
    enum class FreeSlots { Any, AfterLastRecord };
    // Stages `text` into the next free slot; where it goes, or nothing.
    std::optional<RecordRef> Add(std::string text, FreeSlots free = FreeSlots::Any);

    // Writes every staged file (see above); false with Problem() set. After
    // a commit, successful or not, nothing is staged any more.
    bool Commit();
    // The files a commit replaced or made, in file-number order.
    const std::vector<std::string>& WrittenFiles() const { return written_; }
    // The history entries that keep the records as they were before the
    // commit (collection/change_history.h), one for each record changed;
    // none, with HistoryProblem() set, when the history could not be kept
    // (the change is made all the same).
    const std::vector<std::uint64_t>& HistoryIds() const { return historyIds_; }
    const std::string& HistoryProblem() const { return historyProblem_; }

    // Test seam: called at each point of a commit; false makes the step
    // that follows fail as a failed system call would.
    std::function<bool(DataFileWritePoint)> writePoint;

private:
    struct Image;
    struct Pending {
        int number;
        const Image* image;
        std::unique_ptr<FileReplacement> out;
    };
    void KeepHistory(const std::vector<Pending>& pending);
    Image* Load(int fileNumber);
    StageOutcome Replace(RecordRef ref, std::string_view expected, std::string text);
    int LastFileNumber();
    StageOutcome Refuse(std::string problem);

    std::string dataDir_;
    int category_;
    WriterLock lock_;
    std::string problem_;
    std::map<int, std::unique_ptr<Image>> images_;
    std::optional<int> lastFile_;  // the highest data file number that exists, -1 for none
    std::vector<std::string> written_;
    std::vector<std::uint64_t> historyIds_;
    std::string historyProblem_;
};

// One change each, made and committed at once.
struct DataFileWriteResult {
    StageOutcome outcome = StageOutcome::Refused;
    bool written = false;          // the change is on the disk
    std::string problem;           // why not, for the user
    std::vector<RecordRef> placed; // AddRecords: where the records went
    std::vector<std::uint64_t> historyIds;  // DataFileChange::HistoryIds
    std::string historyProblem;             // DataFileChange::HistoryProblem
};
DataFileWriteResult PutRecord(const std::string& dataDir, int category, RecordRef ref, std::string_view expected,
                              std::string text);
DataFileWriteResult EmptySlot(const std::string& dataDir, int category, RecordRef ref, std::string_view expected);
// Brings back `earlier`, a record's text as the history keeps it, into
// `ref` when it still holds `expected`: a text that holds no record
// (IsEmptyRecord) empties the slot.
DataFileWriteResult RestoreRecord(const std::string& dataDir, int category, RecordRef ref, std::string_view expected,
                                  std::string earlier);
DataFileWriteResult AddRecords(const std::string& dataDir, int category, std::vector<std::string> texts);

}  // namespace karuno
