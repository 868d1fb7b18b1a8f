/*
 * Changes records in a category's data files while holding one lock, and reads single records
 * without it. A change loads each file it touches once into an Image, stages new record texts
 * there against the text the caller last saw, and writes nothing until Commit. Commit builds the
 * new bytes of every staged file, writes them all to temporary files, marks the index files stale,
 * keeps the replaced texts as history and only then renames. The free functions at the end wrap
 * one lock, stage and commit cycle each, and report through DataFileWriteResult.
 */
#include "collection/data_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <stdexcept>

#include "collection/change_history.h"
#include "collection/collection_files.h"
#include "collection/commit_journal.h"
#include "collection/data_file_bytes.h"
#include "collection/index_stale_mark.h"

namespace karuno {

namespace {

constexpr std::string_view EndLineMark = "---";

std::string NameOf(const std::string& path) { return path.substr(DirectoryOf(path).size()); }

std::string RecordName(int category, RecordRef ref) {
    // Replace names a ref in its refusal before the ref is known to be in range, so the buffer has
    // room for parts above 99: two of 255 give "255255", six digits and the NUL.
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d%02d", ref.fileNumber, ref.slot);
    return std::string(Categories[category].prefix) + " " + digits;
}

bool ValidRef(RecordRef ref) { return ref.fileNumber < FilesPerCategory && ref.slot < SlotsPerFile; }

// The records of a data file's bytes, each from its offset to the next
// higher one (the last to the end of the file), "" for a slot without an
// offset. False when the offsets kept do not ascend or point into the
// table: a damaged file, whose records overlap or hide bytes.
bool SplitRecords(const std::string& bytes, std::array<std::string, SlotsPerFile>& records, SlotOffsets& offsets) {
    const auto size = static_cast<std::int64_t>(bytes.size());
    ReadSlotOffsets(std::span<const char>(bytes.data(), std::min<std::size_t>(bytes.size(), HeaderReadSize)),
                    offsets);
    MarkDamagedOffsets(offsets, size);
    const std::array<std::int64_t, SlotsPerFile> ends = RecordEnds(offsets, size);
    bool ascending = true;
    // Starting at 799 lets the first record begin at 800, right after the table, and makes any
    // offset inside the table count as damage. Offsets 800, -1, 900 ascend, because slots without
    // a record are passed over; 800, 700 do not, nor do 800, 800. The records are filled in either
    // way, so a caller that only reads may ignore the result.
    std::int64_t previous = OffsetTableSize - 1;
    for (int s = 0; s < SlotsPerFile; ++s) {
        const std::int64_t offset = offsets[static_cast<std::size_t>(s)];
        records[static_cast<std::size_t>(s)].clear();
        if (offset < 0) continue;
        ascending = ascending && offset > previous;
        previous = offset;
        records[static_cast<std::size_t>(s)] =
            bytes.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(ends[static_cast<std::size_t>(s)] - offset));
    }
    return ascending;
}

std::string SystemProblem(const std::string& path, int error) { return path + ": " + std::strerror(error); }

}  // namespace

// Gives the reason a text cannot be stored as a record of this category, or an empty string when
// it can. The checks build on each other: the CR LF test at the end also refuses an empty text,
// and guarantees that each search for a line end in the loop finds one.
std::string RecordTextProblem(int category, std::string_view text) {
    if (text.size() >= static_cast<std::size_t>(WindowSize))
        return std::to_string(text.size()) + " bytes; a record must stay below " + std::to_string(WindowSize);
    // The length is given because the NUL in the literal would otherwise end the set of bytes
    // before its first member.
    if (text.find_first_of(std::string_view("\0\x1A", 2)) != std::string_view::npos)
        return "a NUL or 0x1A byte, which a data file cannot hold";
    if (!text.ends_with("\r\n")) return "the record does not end with a line end (CR LF)";
    int lines = 0;
    for (std::size_t start = 0; start < text.size(); ++lines) {
        const std::size_t end = text.find("\r\n", start);
        const std::string_view line = text.substr(start, end - start);
        if (line.find_first_of("\r\n") != std::string_view::npos) return "a CR or LF that is not part of a line end";
        start = end + 2;
        const bool last = start == text.size();
        if (line.starts_with(EndLineMark) != last)
            return last ? "the record does not end with an end line (\"---\")"
                        : "line " + std::to_string(lines + 1) + " begins with \"---\", which ends a record";
    }
    const int fields = Categories[category].fieldCount;
    // The end line is counted in lines, hence the minus 1. More lines than the category has fields
    // are accepted, since comment lines may follow the field lines; fewer are not.
    if (lines - 1 < fields)
        return std::to_string(lines - 1) + " lines before the end line; " + Categories[category].prefix +
               " records have " + std::to_string(fields) + " field lines";
    return {};
}

std::optional<std::array<std::string, SlotsPerFile>> ReadRecordTexts(const std::string& path, std::string& problem) {
    FileDescriptor file(RetryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
    struct stat info {};
    if (!file.IsOpen() || ::fstat(file.get(), &info) != 0) {
        problem = SystemProblem(path, errno);
        return std::nullopt;
    }
    if (info.st_size > DataFileMax) {
        problem = path + ": larger than a data file can be";
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    const ssize_t got = ReadAllAt(file.get(), bytes.data(), bytes.size(), 0);
    if (got < 0) {
        problem = SystemProblem(path, errno);
        return std::nullopt;
    }
    // The file may have become shorter between fstat and the read; cutting to the bytes received
    // keeps the zero filler from being taken for record text.
    bytes.resize(static_cast<std::size_t>(got));
    std::array<std::string, SlotsPerFile> records;
    SlotOffsets offsets{};
    SplitRecords(bytes, records, offsets);
    return records;
}

std::optional<std::string> ReadRecordText(const std::string& dataDir, int category, RecordRef ref,
                                          std::string& problem) {
    // A ref out of range or a file that does not exist gives an empty text, the same as a slot
    // without a record. Only a file that is there but cannot be read gives nullopt, with the
    // reason in problem.
    if (!ValidRef(ref)) return std::string();
    const auto path = FindCollectionFile(DataFilePath(dataDir, category, ref.fileNumber));
    if (!path) return std::string();
    auto records = ReadRecordTexts(*path, problem);
    if (!records) return std::nullopt;
    return std::move((*records)[ref.slot]);
}

// One data file as the change holds it: read under the lock, with the
// records staged into it.
struct DataFileChange::Image {
    ReplacedFile target;
    FileOwnership ownership;
    std::string bytes;  // as read; empty for a new file
    // These describe bytes as read and are not updated by staging. Commit depends on that to find
    // where the part of the old file it keeps ends.
    SlotOffsets offsets{};
    std::array<std::string, SlotsPerFile> records;  // with the staged ones
    int firstChanged = SlotsPerFile;                 // the lowest slot staged
    std::map<int, std::string> before;               // the slots staged, as they were read
    bool damaged = false;                            // the offsets do not ascend
};

// The lock is on the path of file 0 whichever file is changed later, so one lock covers the whole
// category. Its path is built from dataDir_, as the parameter has been moved from by then;
// dataDir_ must therefore stay declared before lock_, since members are initialised in order of
// declaration.
DataFileChange::DataFileChange(std::string dataDir, int category, std::chrono::milliseconds wait)
    : dataDir_(std::move(dataDir)), category_(category), lock_(DataFilePath(dataDir_, category, 0), wait) {
    if (!lock_.IsHeld()) {
        problem_ = lock_.Problem();
        return;
    }
    // A commit killed between its renames is finished before anything is
    // read (or a leftover temporary file removed).
    FinishInterruptedCommit(dataDir_, category_);
}

// Defaulted here, where Image is a complete type: images_ owns its images through unique_ptr,
// which needs the full type to delete them.
DataFileChange::~DataFileChange() = default;

StageOutcome DataFileChange::Refuse(std::string problem) {
    problem_ = std::move(problem);
    return StageOutcome::Refused;
}

// Returns the one Image of a file for this change, reading it on first use. Later calls get the
// same Image, so a second staging sees the first. On nullptr problem_ holds the reason; for a lock
// not held, the constructor has set it.
DataFileChange::Image* DataFileChange::Load(int fileNumber) {
    if (auto found = images_.find(fileNumber); found != images_.end()) return found->second.get();
    if (!IsHeld()) return nullptr;
    const std::string path = DataFilePath(dataDir_, category_, fileNumber);
    std::optional<ReplacedFile> target = FindReplacedFile(path);
    if (!target) {
        problem_ = path + ": cannot tell what is in its place (" + std::strerror(errno) + ")";
        return nullptr;
    }
    RemoveLeftovers(target->path, target->hiddenNames);
    auto image = std::make_unique<Image>();
    switch (ReadReplacedFile(*target, DataFileMax, image->bytes, image->ownership)) {
        case ReadOutcome::Read: break;
        case ReadOutcome::CannotOpen: problem_ = SystemProblem(target->path, errno); return nullptr;
        case ReadOutcome::TooLarge: problem_ = target->path + ": larger than a data file can be"; return nullptr;
    }
    image->target = std::move(*target);
    if (image->target.exists) {
        image->damaged = !SplitRecords(image->bytes, image->records, image->offsets);
    } else {
        // A new file is written with all 100 slots filled, so each starts as the category's empty
        // record. In an existing file a slot with a blank table field stays an empty string
        // instead; IsEmptyRecord accepts both forms.
        image->records.fill(datafile::EmptyRecordText(category_));
    }
    return images_.emplace(fileNumber, std::move(image)).first->second.get();
}

std::optional<std::string> DataFileChange::Record(RecordRef ref) {
    if (!ValidRef(ref)) return std::string();
    Image* image = Load(ref.fileNumber);
    if (image == nullptr) return std::nullopt;
    // Until something is staged, a file that does not exist answers with an empty text, not with
    // the filler records its Image already holds.
    if (!image->target.exists && image->firstChanged == SlotsPerFile) return std::string();
    return image->records[ref.slot];
}

// Put and Empty both stage through here. The expected text must equal the whole record byte for
// byte, as it stands in this change: after a first staging of a slot, a second one must expect the
// text staged, not the text on disk.
StageOutcome DataFileChange::Replace(RecordRef ref, std::string_view expected, std::string text) {
    if (!ValidRef(ref)) return Refuse("no such record: " + RecordName(category_, ref));
    Image* image = Load(ref.fileNumber);
    if (image == nullptr) return StageOutcome::Refused;
    if (!image->target.exists && image->firstChanged == SlotsPerFile)
        return Refuse(RecordName(category_, ref) + ": " + NameOf(image->target.path) + " does not exist");
    if (image->damaged)
        return Refuse(image->target.path + ": its offset table is damaged (the records are out of order); "
                                           "the file is left as it is");
    if (image->records[ref.slot] != expected) {
        problem_ = RecordName(category_, ref) + " was changed by another writer since it was read";
        return StageOutcome::RecordChanged;
    }
    // try_emplace keeps the first entry, so a slot staged twice still remembers the text read from
    // the file, and that is the version the history gets.
    image->before.try_emplace(ref.slot, image->records[ref.slot]);
    image->records[ref.slot] = std::move(text);
    image->firstChanged = std::min<int>(image->firstChanged, ref.slot);
    return StageOutcome::Staged;
}

StageOutcome DataFileChange::Put(RecordRef ref, std::string_view expected, std::string text) {
    if (std::string why = RecordTextProblem(category_, text); !why.empty()) return Refuse(why);
    return Replace(ref, expected, std::move(text));
}

StageOutcome DataFileChange::Empty(RecordRef ref, std::string_view expected) {
    return Replace(ref, expected, datafile::EmptyRecordText(category_));
}

// Gives the highest file number in use, -1 when the category has no file, or -2 when the folder
// cannot be listed. Gaps do not matter: with files 0, 1 and 5 it gives 5. The answer is kept until
// Commit, and Add raises it as it opens new files; a failed listing is not kept, so the next call
// tries again.
int DataFileChange::LastFileNumber() {
    if (!lastFile_) {
        CollectionListing listing(dataDir_);
        if (listing.Error() != 0) {
            problem_ = SystemProblem(dataDir_, listing.Error());
            return -2;
        }
        lastFile_ = -1;
        for (int n = FilesPerCategory - 1; n >= 0 && *lastFile_ < 0; --n)
            if (listing.Find(DataFilePath(dataDir_, category_, n))) lastFile_ = n;
    }
    return *lastFile_;
}

std::optional<RecordRef> DataFileChange::Add(std::string text, FreeSlots free) {
    if (std::string why = RecordTextProblem(category_, text); !why.empty()) {
        problem_ = std::move(why);
        return std::nullopt;
    }
    const int last = LastFileNumber();
    if (last < -1) return std::nullopt;
    // Tries the last file, then the number after it. With last 3 these are 3 and 4; with last -1
    // just file 0; with last 99 just 99, because 100 is past the limit. Free slots in earlier
    // files are not looked for.
    for (int n = std::max(last, 0); n <= last + 1; ++n) {
        if (n >= FilesPerCategory) break;
        Image* image = Load(n);
        if (image == nullptr) return std::nullopt;
        if (image->damaged) continue;  // a damaged last file takes nothing; a new one follows it
        int first = 0;
        // Empty slots before the last record are left alone in this mode: with records in slots 0
        // to 41 and 45, first becomes 46. With slot 99 taken it becomes 100, the search below does
        // nothing and the next file is tried.
        if (free == FreeSlots::AfterLastRecord)
            for (int s = SlotsPerFile - 1; s >= 0 && first == 0; --s)
                if (!datafile::IsEmptyRecord(image->records[s])) first = s + 1;
        for (int s = first; s < SlotsPerFile; ++s) {
            if (!datafile::IsEmptyRecord(image->records[s])) continue;
            image->before.try_emplace(s, image->records[s]);
            image->records[s] = std::move(text);
            image->firstChanged = std::min(image->firstChanged, s);
            lastFile_ = std::max(last, n);
            return RecordRef{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(s)};
        }
    }
    problem_ = std::string(Categories[category_].prefix) + ": no free slot and no data file number left (the last is 99)";
    return std::nullopt;
}

// Hands the texts about to be replaced to the history, leaving out slots whose final text equals
// the one read. A failure is kept in historyProblem_ and does not stop the commit.
void DataFileChange::KeepHistory(const std::vector<Pending>& pending) {
    historyIds_.clear();
    historyProblem_.clear();
    std::vector<HistoryEntry> entries;
    for (const Pending& file : pending)
        for (const auto& [slot, text] : file.image->before)
            if (text != file.image->records[static_cast<std::size_t>(slot)])
                entries.push_back({0, 0, HistoryKind::Record, category_,
                                   {static_cast<std::uint8_t>(file.number), static_cast<std::uint8_t>(slot)}, text});
    if (entries.empty()) return;
    if (auto ids = KeepEarlierVersions(dataDir_, std::move(entries), historyProblem_)) historyIds_ = std::move(*ids);
}

bool DataFileChange::Commit() {
    written_.clear();
    // Drops everything staged, so after a failure the caller must stage again; written_ is left,
    // as it names the files already renamed. The images that pending points to are gone
    // afterwards, so a message that uses them has to be complete before the call.
    auto fail = [&](std::string problem) {
        problem_ = std::move(problem);
        images_.clear();
        lastFile_.reset();
        return false;
    };
    if (!IsHeld()) return fail(lock_.Problem());
    // Without a writePoint callback each point is passed. A callback that returns false stops the
    // commit there, except at Committed, where the files have landed and its answer is ignored.
    auto reached = [&](DataFileWritePoint point) { return !writePoint || writePoint(point); };

    std::vector<Pending> pending;
    for (const auto& [number, image] : images_) {
        if (image->firstChanged == SlotsPerFile) continue;
        std::string bytes;
        try {
            if (!image->target.exists) {
                bytes = datafile::BuildDataFile({image->records.begin(), image->records.end()});
            } else {
                // The bytes before the first record staged are kept as they are.
                const auto first = static_cast<std::size_t>(image->firstChanged);
                // The kept head ends where the first record at or after the lowest staged slot
                // begins. If slot 40 is staged and its offset is 52000, bytes 0 to 51999 stay and
                // records 40 to 99 are added after them, record 40 at position 52001 in the table.
                // If none of those slots has an offset, the whole file is kept and the records go
                // at its end.
                std::size_t headEnd = image->bytes.size();
                for (std::size_t s = first; s < SlotsPerFile; ++s)
                    if (image->offsets[s] >= 0) {
                        headEnd = static_cast<std::size_t>(image->offsets[s]);
                        break;
                    }
                bytes = datafile::ExtendDataFile(image->bytes.substr(0, headEnd), image->firstChanged,
                                                 {image->records.begin() + static_cast<std::ptrdiff_t>(first),
                                                  image->records.end()});
            }
        } catch (const std::invalid_argument& refused) {
            return fail(image->target.path + ": " + refused.what() + "; nothing was written");
        }
        // Cleared so that a write failure that sets no errno is reported as EIO below, not with an
        // older, unrelated error.
        errno = 0;
        auto out = std::make_unique<FileReplacement>(image->target.path);
        if (!out->IsOpen()) return fail(SystemProblem(image->target.path, errno) + "; nothing was written");
        if (!GiveOwnership(out->fd(), image->target, image->ownership))
            return fail(image->target.path + ": cannot give the new file the old one's permissions: " +
                        std::strerror(errno) + "; nothing was written");
        if (!out->Write(bytes.data(), bytes.size()) || !out->Finish())
            return fail(SystemProblem(image->target.path, errno != 0 ? errno : EIO) + "; nothing was written");
        pending.push_back({number, image.get(), std::move(out)});
    }
    if (pending.empty()) {  // nothing staged: nothing to write
        fail({});
        return true;
    }
    if (!reached(DataFileWritePoint::Written)) return fail(dataDir_ + ": stopped before the stale mark; nothing was written");
    // The mark must come before the first rename. A commit stopped in between then leaves a mark
    // without need, whereas the opposite order could leave changed records beside index files that
    // still count as current.
    if (!SetIndexStaleMark(dataDir_, category_))
        return fail(IndexStaleMarkPath(dataDir_, category_) + ": cannot mark the index files stale: " +
                    std::strerror(errno) + "; nothing was written");
    if (!reached(DataFileWritePoint::Marked)) return fail(dataDir_ + ": stopped before the renames; nothing was written");
    KeepHistory(pending);
    // The journal lets the next writer finish the renames when this one is
    // killed among them: the files land all or none.
    std::vector<JournalEntry> journal;
    for (const Pending& file : pending) {
        const std::string temporary = file.out->TemporaryPath();
        const std::string target = file.image->target.path;
        // The journal holds bare file names, and whether the target is a new file. For a path
        // without a slash, rfind gives npos, and adding 1 wraps to 0, which keeps the whole name.
        journal.push_back({!file.image->target.exists, temporary.substr(temporary.rfind('/') + 1),
                           target.substr(target.rfind('/') + 1)});
    }
    const bool journaled = pending.size() > 1;  // one rename is whole by itself
    if (journaled && !WriteCommitJournal(dataDir_, category_, journal))
        return fail(CommitJournalPath(dataDir_, category_) + ": " + std::strerror(errno) + "; nothing was written");
    for (Pending& file : pending) {
        const bool committed = file.image->target.exists ? file.out->CommitReplacing() : file.out->CommitCreating();
        if (!committed) {
            // Saved because removing the journal may change errno before the message is made.
            // Files renamed earlier in this loop stay renamed, and the message counts them.
            const int error = errno;
            if (journaled) RemoveCommitJournal(dataDir_, category_);  // a refusal, not a kill: nothing to finish
            errno = error;
            std::string problem = SystemProblem(file.image->target.path, errno) + "; it is as it was";
            if (!written_.empty()) problem += " (written before it: " + std::to_string(written_.size()) + " files)";
            return fail(problem);
        }
        written_.push_back(file.image->target.path);
    }
    SyncDirectoryOf(dataDir_);
    // Removed only after the renames and the directory sync; until then a commit that is cut short
    // can still be finished from the journal.
    if (journaled) RemoveCommitJournal(dataDir_, category_);
    // The images hold the old bytes and offsets, so they are dropped and a later staging reads the
    // new files.
    images_.clear();
    lastFile_.reset();
    problem_.clear();
    reached(DataFileWritePoint::Committed);
    return true;
}

namespace {

DataFileWriteResult Finish(DataFileChange& change, StageOutcome staged) {
    DataFileWriteResult result;
    result.outcome = staged;
    if (staged == StageOutcome::Staged) result.written = change.Commit();
    result.problem = change.Problem();
    result.historyIds = change.HistoryIds();
    result.historyProblem = change.HistoryProblem();
    return result;
}

}  // namespace

DataFileWriteResult PutRecord(const std::string& dataDir, int category, RecordRef ref, std::string_view expected,
                              std::string text) {
    DataFileChange change(dataDir, category);
    // The lock is checked before Put, because Put looks at the text first and its refusal would
    // replace the lock's own problem.
    return Finish(change, change.IsHeld() ? change.Put(ref, expected, std::move(text)) : StageOutcome::Refused);
}

DataFileWriteResult EmptySlot(const std::string& dataDir, int category, RecordRef ref, std::string_view expected) {
    DataFileChange change(dataDir, category);
    return Finish(change, change.IsHeld() ? change.Empty(ref, expected) : StageOutcome::Refused);
}

DataFileWriteResult RestoreRecord(const std::string& dataDir, int category, RecordRef ref, std::string_view expected,
                                  std::string earlier) {
    // An earlier version that held no record may be an empty string, which Put would refuse for
    // its missing line end, so it is restored by emptying the slot.
    if (datafile::IsEmptyRecord(earlier)) return EmptySlot(dataDir, category, ref, expected);
    return PutRecord(dataDir, category, ref, expected, std::move(earlier));
}

// Adds all the texts or none: the first one refused ends the loop, and Finish then commits
// nothing. The places are returned only when the commit succeeded. An empty list counts as
// written, since a commit with nothing staged succeeds.
DataFileWriteResult AddRecords(const std::string& dataDir, int category, std::vector<std::string> texts) {
    DataFileChange change(dataDir, category);
    std::vector<RecordRef> placed;
    StageOutcome staged = change.IsHeld() ? StageOutcome::Staged : StageOutcome::Refused;
    for (std::string& text : texts) {
        if (staged != StageOutcome::Staged) break;
        if (auto ref = change.Add(std::move(text))) placed.push_back(*ref);
        else staged = StageOutcome::Refused;
    }
    DataFileWriteResult result = Finish(change, staged);
    if (result.written) result.placed = std::move(placed);
    return result;
}

}  // namespace karuno
