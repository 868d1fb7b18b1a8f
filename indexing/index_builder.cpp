// One tick of the index builder: one field of one category. A file is
// written to a temporary name in collection.dataDir and renamed over the
// index file only when every line has been written and flushed to disk, so
// that no stop, write error, crash or kill leaves an incomplete index file.
#include "indexing/index_builder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "collection/data_file.h"
#include "collection/file_replacement.h"
#include "collection/index_stale_mark.h"
#include "collection/read_failures.h"
#include "matching/fold_text.h"

namespace karuno {

namespace {

constexpr const char* FieldProgressFormat = "%s\x81\x40\x8D\x80\x96\xDA(%2.1d)";  // %s　項目(%2.1d)
constexpr const char* FileProgressFormat =
    "%s\x81\x40\x8D\x80\x96\xDA(%2.1d)(%d00\x8C\x8F)";  // %s　項目(%2.1d)(%d00件)
constexpr const char* WriteFailedText =
    "\x83\x66\x83\x42\x83\x58\x83\x4E\x82\xD6\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1"
    "\x81\x41\x8F\x88\x97\x9D\x82\xF0\x92\x86\x8E\x7E\x82\xB5\x82\xDC\x82\xB7.";  // ディスクへ書き込めません、処理を中止します.
constexpr const char* BuilderCaption =
    "\x83\x43\x83\x93\x83\x66\x83\x62\x83\x4E\x83\x58\x8D\xEC\x90\xAC";  // インデックス作成

void ShowFieldProgress(IndexProgress& progress, int category, int field) {
    char text[64];
    std::snprintf(text, sizeof text, FieldProgressFormat, Categories[category].displayName, field);
    progress.ShowProgress(text);
}

void ShowFileProgress(IndexProgress& progress, int category, int field, int filesRead) {
    char text[64];
    std::snprintf(text, sizeof text, FileProgressFormat, Categories[category].displayName, field, filesRead + 1);
    progress.ShowProgress(text);
}

// The index file being built: a replacement of it, made under its writer
// lock (after the leftovers of killed builds are removed), with the lines
// gathered into pieces before they go to the disk.
class IndexFileWriter {
public:
    IndexFileWriter(const std::string& target, const CollectionListing& listing) : lock_(target) {
        if (!lock_.IsHeld()) {
            lockProblem_ = lock_.Problem();
            return;
        }
        RemoveLeftovers(target, listing.HiddenNames());
        out_.emplace(target);
    }

    bool Write(const char* bytes, std::size_t length) {
        pending_.append(bytes, length);
        return pending_.size() < PieceSize || Flush();
    }
    // What keeps the writer lock from this writer ("" when it holds it).
    const std::string& LockProblem() const { return lockProblem_; }
    // Writes what is pending, syncs, and renames the file over the target.
    bool Commit() { return Flush() && out_->Finish() && out_->CommitReplacing(); }

private:
    static constexpr std::size_t PieceSize = 64 * 1024;

    bool Flush() {
        const bool written = out_ && out_->Write(pending_.data(), pending_.size());
        pending_.clear();
        return written;
    }

    WriterLock lock_;
    std::string lockProblem_;
    std::optional<FileReplacement> out_;
    std::string pending_;
};

// The folded field as one index line. Folding leaves no CR, and an LF only as
// the second byte of a character cut in two (a lead byte before a bare LF);
// that LF is written as a blank, which no folded pattern holds, so that the
// record keeps exactly one line and matches as its own text does.
std::size_t IndexLineOf(char* folded) {
    const std::size_t length = std::strlen(folded);
    std::replace(folded, folded + length, '\n', ' ');
    return length;
}

// Deletes an index file; a file that is not there counts as deleted. errno
// changes only when the deletion fails, so that it still tells why a build
// that is being cleaned up failed.
bool RemoveIndexFile(CollectionListing& listing, const std::string& path) {
    const int reason = errno;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return false;
    listing.Removed(path);
    SyncDirectoryOf(path);
    errno = reason;
    return true;
}

bool AnyIndexFile(const Collection& collection, int category) {
    for (int f = 1; f <= Categories[category].slotCount; ++f)
        if (collection.listing.Find(IndexFilePath(collection.dataDir, category, f))) return true;
    return false;
}

std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string Problem(const std::string& path, int error) { return path + ": " + std::strerror(error); }

// Writes the index file of field line `field` of every record of `category`.
// False when a write or a read of a data file fails (`problem` then names a
// data file that could not be read, or a lock that could not be taken);
// then, under the writer lock, no file is left under the name and the
// category's index files are marked stale, so that none of them claims to
// be current. Without the lock nothing is changed. `built` gets the stamp
// of the new file.
bool BuildIndexFile(const Collection& collection, CollectionListing& listing, int category, int field,
                    const std::string& target, IndexProgress& progress, std::string& problem,
                    std::optional<SourceStamp>& built) {
    RecordWindow window;
    IndexFileWriter out(target, listing);
    problem = out.LockProblem();
    if (!problem.empty()) return false;
    const auto fail = [&] {
        const int failure = errno;
        RemoveIndexFile(listing, target);
        if (AnyIndexFile(collection, category)) SetIndexStaleMark(collection.dataDir, category);
        errno = failure;
        return false;
    };
    // Any read of the pass that fails (a data file's lookup, open, size,
    // seek or read) fails the build: its records would read as empty.
    const std::uint64_t failuresBefore = ReadFailuresNoted();
    if (listing.Error() != 0) {
        problem = Problem(collection.dataDir, listing.Error());
        TakeReadFailure();  // the builder's message reports it
        return fail();
    }

    const int count = collection.categoryCounts[category];
    char countLine[16];
    const int countLength = std::snprintf(countLine, sizeof countLine, "%d\r\n", count);
    out.Write(countLine, static_cast<std::size_t>(countLength));

    int next = 0;
    for (int filesRead = 0; filesRead < count / SlotsPerFile; ++filesRead) {
        while (next < FilesPerCategory && !listing.Find(DataFilePath(collection.dataDir, category, next))) ++next;
        // Data files removed since start-up: the file holds the lines of the
        // files that are left, as the index search never reads further.
        if (next >= FilesPerCategory) break;
        const int fileNumber = next++;
        ShowFileProgress(progress, category, field, filesRead);
        BeginRecordWindow(window, collection, category, fileNumber, false);
        bool written = true;
        for (int slot = 0; slot < SlotsPerFile && written; ++slot) {
            ExtractedLine line;
            char folded[ExtractedLineMax + 1];
            ExtractLine(line, RecordInWindow(window, slot), field);
            FoldText(folded, line.data());
            written = out.Write(folded, IndexLineOf(folded)) && out.Write("\r\n", 2);
        }
        EndRecordWindow(window);
        // A data file that cannot be read would give its records empty lines.
        if (window.readError != 0 || ReadFailuresNoted() != failuresBefore) {
            const std::optional<ReadFailure> failure = TakeReadFailure();  // the builder's message reports it
            problem = window.readError != 0 ? Problem(window.path, window.readError)
                      : failure             ? Problem(failure->path, failure->error)
                                            : Problem(window.path, EIO);
            return fail();
        }
        if (!written) return fail();
    }
    if (!out.Commit()) return fail();
    // Taken under the lock: the stamp of the file this build made.
    built = StampOfFile(target);
    return true;
}

// The end of a pass over `category`. A pass that built every index file it
// left (a refresh does) records what it read of the data files, and then
// leaves none stale, nor does one that leaves none: the stale mark goes,
// under the writer lock, unless it was set anew since the pass began.
void EndCategoryPass(const IndexBuilder& builder, const Collection& collection, int category) {
    // What the pass read, the evidence without which no search trusts the
    // index files.
    if (AnyIndexFile(collection, category))
        WriteIndexRecord(collection, category, builder.dataFilesSeen, builder.passStartNs, builder.vouchedIndexFiles);
    else
        RemoveIndexRecord(collection, category);
    if (builder.staleMarkToken.empty() || (builder.keptIndexFile && AnyIndexFile(collection, category))) return;
    const WriterLock lock(collection.dataDir);
    if (lock.IsHeld()) ClearIndexStaleMark(collection.dataDir, category, builder.staleMarkToken);
}

}  // namespace

void BeginIndexBuild(IndexBuilder& builder, BuildMode mode, int curCategory) {
    builder.mode = mode;
    builder.buildCategory = static_cast<std::uint16_t>(mode == BuildMode::RefreshMode ? curCategory : 0);
    builder.buildField = 0;
}

TickOutcome IndexBuildTick(IndexBuilder& builder, Collection& collection, const IndexPlan& plan, UserInterface& ui,
                           IndexProgress& progress) {
    const int category = builder.buildCategory;
    const int field = builder.buildField;
    if (category >= CategoryTotal) return TickOutcome::Finished;

    const std::string path = IndexFilePath(collection.dataDir, category, field + 1);
    ShowFieldProgress(progress, category, field);

    const bool refresh = builder.mode == BuildMode::RefreshMode;
    if (field == 0) {
        builder.staleMarkToken = IndexStaleMarkToken(collection.dataDir, category);
        builder.keptIndexFile = false;
        builder.passStartNs = ClockNowNs();
        builder.dataFilesSeen = SeeDataFiles(collection, category);
        RecordCheck record = CheckIndexRecord(collection, category);
        builder.vouchedIndexFiles.clear();
        if (record.verdict == RecordVerdict::Holds) builder.vouchedIndexFiles = std::move(record.indexFiles);
    }
    // Every tick asks the collection's listing for index and data files
    // instead of the file system, and tells it of the files it makes and
    // deletes.
    CollectionListing& listing = collection.listing;
    const std::optional<std::string> existing = listing.Find(path);
    bool wanted = refresh;
    if (field < IndexPlanFieldsPerCategory && plan[IndexPlanFieldsPerCategory * category + field] != 0)
        wanted = true;
    bool ok = true;
    std::string problem;  // what the message is about, where more than the index file
    if (wanted) {
        // A build that fails leaves no file under the name, neither a part
        // of the new one nor the stale one a refresh was replacing. (A kill
        // leaves the stale one, which the searches never read and the next
        // opening of the category offers to refresh again.)
        const bool build = refresh ? existing.has_value() : !existing.has_value();
        if (existing && !build) builder.keptIndexFile = true;
        if (build) {
            const std::string target = existing.value_or(path);
            std::optional<SourceStamp> built;
            ok = BuildIndexFile(collection, listing, category, field, target, progress, problem, built);
            if (ok) listing.Added(target);
            builder.vouchedIndexFiles.erase(FileNameOf(target));
            if (built) builder.vouchedIndexFiles[FileNameOf(target)] = *built;
        }
    } else if (existing) {
        ok = RemoveIndexFile(listing, *existing);
    }
    if (!ok) {
        if (!problem.empty()) ui.NoteProblem(problem);
        ui.ShowMessageBox(WriteFailedText, BuilderCaption, MessageIcon::Exclamation, MessageButtons::Ok,
                          MessageOwner::Progress);
        return TickOutcome::Failed;
    }

    ++builder.buildField;
    if (builder.buildField == Categories[category].slotCount) {
        EndCategoryPass(builder, collection, category);
        builder.buildField = 0;
        ++builder.buildCategory;
        if (builder.buildCategory >= CategoryTotal || refresh) return TickOutcome::Finished;
    }
    return TickOutcome::Continue;
}

}  // namespace karuno
