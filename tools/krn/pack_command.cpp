// pack: data files from plain text, never over an existing file.
//
// A source file holds records one after the other, each ended by a line
// that begins with "---" (the last one may end with the file instead):
// the category's field lines in field order, one each, then, when the
// record has a comment, an empty line and the comment lines as they are.
// Records are packed 100 to a data file; the last file is filled up with
// empty records, so that every data file holds the 100 records the program
// expects. With --append, those empty records at the end of the newest
// data file are filled first, and the files change through the one
// data-file writer (collection/data_file_writer.h).
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "collection/collection_home.h"
#include "collection/commit_journal.h"
#include "collection/file_replacement.h"
#include "collection/index_files.h"
#include "collection/index_stale_mark.h"
#include "collection/memo_store.h"
#include "collection/data_file_bytes.h"
#include "collection/data_file_writer.h"
#include "tools/krn/commands.h"
#include "tools/krn/file_bytes.h"
#include "tools/krn/pack_source.h"
#include "tools/krn/raw_data_file.h"

namespace karuno::krn {

namespace {


// Writes `bytes` into the temporary file of `out` and syncs it; false with
// `error` set.
bool WriteAndFinish(FileReplacement& out, const std::string& bytes, std::string& error) {
    if (!out.IsOpen()) {
        error = "cannot create a file beside it: " + std::string(std::strerror(errno));
        return false;
    }
    errno = 0;
    if (out.Write(bytes.data(), bytes.size()) && out.Finish()) return true;
    error = "cannot write the file: " + std::string(std::strerror(errno != 0 ? errno : EIO));
    return false;
}

// Writes `bytes` as `path`, which must not exist: a temporary file is
// written and synced, then linked to its name, which fails if the name was
// taken meanwhile.
bool WriteNewFile(const std::string& path, const std::string& bytes, std::string& error) {
    errno = 0;
    FileReplacement out(path);
    if (!WriteAndFinish(out, bytes, error)) return false;
    if (out.CommitCreating()) return true;
    error = errno == EEXIST ? "the file appeared meanwhile; it was left alone"
                            : "cannot name the file: " + std::string(std::strerror(errno));
    return false;
}

// The newest data file of a category, ready to take records in the empty
// records that pad its end.
struct AppendTarget {
    int number = -1;                 // -1: the category has no data file
    int firstFree = SlotsPerFile;    // the first of the trailing empty records
};

AppendTarget FindAppendTarget(const Collection& collection, int category) {
    AppendTarget target;
    for (int n = FilesPerCategory - 1; n >= 0 && target.number < 0; --n)
        if (DataFileExists(collection, category, n)) target.number = n;
    if (target.number < 0) return target;
    const std::string path = FindCollectionFile(DataFilePath(collection.dataDir, category, target.number))
                                 .value_or(DataFilePath(collection.dataDir, category, target.number));
    RawDataFile file;
    if (!ReadRawDataFile(path, file)) throw UsageError{SystemError(path, errno) + "; nothing was written"};
    const std::string empty = datafile::EmptyRecordText(category);
    while (target.firstFree > 0 && file.Record(target.firstFree - 1) == empty) --target.firstFree;
    return target;
}

// A data file's bytes from the writer, whose refusals (a table that would
// not read back as written) become pack's.
template <typename Build>
std::string DataFileBytes(const std::string& path, Build build) {
    try {
        return build();
    } catch (const std::invalid_argument& refused) {
        throw UsageError{FileName(path) + ": " + refused.what()};
    }
}

std::string Count(std::size_t records, const char* what) { return std::to_string(records) + " " + what; }

bool HasIndexFiles(const Collection& collection, int category) {
    for (int f = 1; f <= Categories[category].slotCount; ++f)
        if (FindCollectionFile(IndexFilePath(collection.dataDir, category, f))) return true;
    return false;
}

// The index files after records were put inside a data file: the record
// count stays as it was, so the program would not see that they no longer
// match; they are rebuilt now.
int RefreshAfterAppend(Context& context, const std::string& dataDir, int category) {
    Engine rescanned;
    StartEngine(rescanned, dataDir);
    // Said only once it is so: a refresh that fails has said why.
    const int refreshed = RefreshIndexFiles(context, rescanned, category);
    if (refreshed == ExitDone)
        context.Note(std::string("the index files of ") + Categories[category].prefix +
                     " are refreshed for the records added");
    else
        context.Note(std::string("the index files of ") + Categories[category].prefix +
                     " are not refreshed; the searches read the data files until krn index DIR refresh " +
                     Categories[category].prefix + " has rebuilt them");
    return refreshed;
}

// pack --append: the records into the empty records after the newest data
// file's last record, then into new files numbered after it, as one change
// of the data-file writer (its lock, the files read again under it, every
// file old or new after any failure, the records they replace kept in the
// history).
int AppendRecords(Context& context, const std::string& outDir, int category, const std::vector<SourceRecord>& records) {
    const std::string dataDir = CollectionDir(outDir);
    Engine engine;
    bool hadIndexFiles = false;
    std::map<int, std::vector<int>> placed;  // file number -> the slots filled
    std::set<int> existing;                   // of those files, the ones there before
    {
        DataFileChange change(dataDir, category);
        if (!change.IsHeld()) throw UsageError{change.Problem() + "; nothing was written"};
        StartEngine(engine, dataDir);
        hadIndexFiles = HasIndexFiles(engine.collection, category);
        for (const SourceRecord& record : records) {
            const std::optional<RecordRef> ref = change.Add(record.text, DataFileChange::FreeSlots::AfterLastRecord);
            if (!ref) throw UsageError{Where(record) + ": " + change.Problem() + "; nothing was written"};
            placed[ref->fileNumber].push_back(ref->slot);
        }
        for (const auto& [number, slots] : placed)
            if (DataFileExists(engine.collection, category, number)) existing.insert(number);
        if (!change.Commit()) throw UsageError{change.Problem()};
        if (!change.HistoryProblem().empty()) context.Note(change.HistoryProblem());
    }  // the lock goes: the refresh of the index files takes it for each file it writes

    MemoStore memo;
    LoadMemoMap(memo, engine.collection, category);
    bool inExistingFile = false;
    for (const auto& [number, slots] : placed) {
        const std::string path = DataFilePath(dataDir, category, number);
        const bool existed = existing.contains(number);
        const std::size_t left = static_cast<std::size_t>(SlotsPerFile - (slots.back() + 1));
        context.io.out << FileName(path) << ": " << Count(slots.size(), existed ? "records added" : "records");
        if (left > 0) context.io.out << " and " << Count(left, existed ? "empty ones left" : "empty ones");
        context.io.out << '\n';
        LoadMemoBlock(memo, number);
        if (existed) {
            inExistingFile = true;
            for (int slot : slots)
                if (MemoEntry(memo, slot)[0] != '\0') {
                    context.Note(FileName(memo.memoPath) + " holds memos of empty records of " + FileName(path) +
                                 " (the first in slot " + std::to_string(slot) + "); they show on the new records");
                    break;
                }
        } else if (memo.memoMap[static_cast<std::size_t>(number)] != -1) {
            context.Note(FileName(memo.memoPath) + " holds memos of an earlier data file " + std::to_string(number) +
                         "; they show on the new records");
        }
    }
    if (!hadIndexFiles) return ExitDone;
    if (inExistingFile) return RefreshAfterAppend(context, dataDir, category);
    context.Note(std::string("the index files of ") + Categories[category].prefix +
                 " no longer match; the program offers to refresh them (or: krn index DIR refresh " +
                 Categories[category].prefix + ")");
    return ExitDone;
}

}  // namespace

int RunPack(Context& context) {
    const auto& positional = context.args.Positional();
    if (positional.size() < 2) throw UsageError{"give the CATEGORY and at least one SOURCE (see --help)"};
    const auto out = context.args.Value(Flag::Output);
    const std::string outDir = out ? *out : DefaultCollectionDir(context);
    const bool append = context.args.Has(Flag::Append);
    const int category = ParseCategory(context, positional[0]);

    std::vector<SourceRecord> records;
    for (std::size_t i = 1; i < positional.size(); ++i) ParseSource(context, category, positional[i], records);
    if (records.empty()) throw UsageError{"the sources hold no record"};

    if (out) {
        // The whole path, as mkdir -p makes it, with the user's permissions.
        std::error_code error;
        std::filesystem::create_directories(outDir, error);
        if (!error && !std::filesystem::is_directory(outDir, error)) error = std::make_error_code(std::errc::not_a_directory);
        if (error) throw UsageError{"cannot make the collection folder " + outDir + ": " + error.message()};
    } else if (std::string error; !CreateCollectionDir(outDir, error)) {
        throw UsageError{error};  // the collection folder is made on first use, as the program makes it
    }
    // With --append the newest file's empty records take the first records;
    // new files follow it. Without, new files start at the first free number.
    // A file in the way stops everything before anything is written.
    struct Plan {
        AppendTarget target;
        std::size_t appended = 0;
        int first = 0;
        std::size_t fileTotal = 0;
    };
    const auto planFor = [&](const Collection& collection) {
        Plan plan;
        plan.target = append ? FindAppendTarget(collection, category) : AppendTarget{};
        plan.appended = std::min(records.size(), static_cast<std::size_t>(SlotsPerFile - plan.target.firstFree));
        if (append)
            plan.first = plan.target.number + 1;
        else
            while (plan.first < FilesPerCategory && DataFileExists(collection, category, plan.first)) ++plan.first;
        plan.fileTotal = (records.size() - plan.appended + SlotsPerFile - 1) / SlotsPerFile;
        for (std::size_t f = 0; f < plan.fileTotal; ++f) {
            const int number = plan.first + static_cast<int>(f);
            const SourceRecord& head = records[plan.appended + f * SlotsPerFile];
            if (number >= FilesPerCategory)
                throw UsageError{Where(head) + " and the records after it: no data file number is left (the last is 99)"};
            if (DataFileExists(collection, category, number))
                throw UsageError{Where(head) + " and the records after it would overwrite " +
                                 FileName(DataFilePath(collection.dataDir, category, number)) + "; nothing was written"};
        }
        return plan;
    };
    Engine engine;
    StartEngine(engine, CollectionDir(outDir));
    planFor(engine.collection);  // a refusal before the lock is even taken
    if (append) return AppendRecords(context, outDir, category, records);

    // Every file is written under the collection's writer lock, held from
    // before the folder is read again until the last file has its name: two
    // packs at once cannot both take the same file numbers or fill the same
    // records, and no other writer, which removes the temporary files that
    // killed writers left, can take the temporary file of one in flight.
    std::optional<WriterLock> lock;
    lock.emplace(DataFilePath(engine.collection.dataDir, category, 0));
    if (!lock->IsHeld()) throw UsageError{lock->Problem() + "; nothing was written"};
    // A commit of the data-file writer killed among its renames is finished
    // first, before the folder is read again and any leftover removed.
    FinishInterruptedCommit(engine.collection.dataDir, category);
    StartEngine(engine, CollectionDir(outDir));
    const Collection& collection = engine.collection;
    const Plan plan = planFor(collection);
    const int first = plan.first;
    const std::size_t fileTotal = plan.fileTotal;

    // Under the lock the temporary files that killed writers left are
    // removed: every writer of such a file holds the lock while it lives.
    for (int n = 0; n < FilesPerCategory; ++n)
        RemoveLeftovers(DataFilePath(collection.dataDir, category, n), collection.listing.HiddenNames());

    MemoStore memo;
    LoadMemoMap(memo, collection, category);
    const bool hadIndexFiles = HasIndexFiles(collection, category);

    for (std::size_t f = 0; f < fileTotal; ++f) {
        const int number = first + static_cast<int>(f);
        std::vector<std::string> texts;
        for (std::size_t i = f * SlotsPerFile; i < records.size() && texts.size() < SlotsPerFile; ++i)
            texts.push_back(records[i].text);
        const std::size_t filled = texts.size();
        while (texts.size() < SlotsPerFile) texts.push_back(datafile::EmptyRecordText(category));

        const std::string path = DataFilePath(collection.dataDir, category, number);
        std::string error;
        if (!WriteNewFile(path, DataFileBytes(path, [&] { return datafile::BuildDataFile(texts); }), error))
            throw UsageError{FileName(path) + ": " + error};
        context.io.out << FileName(path) << ": " << Count(filled, "records");
        if (filled < SlotsPerFile) context.io.out << " and " << Count(SlotsPerFile - filled, "empty ones");
        context.io.out << '\n';
        if (memo.memoMap[static_cast<std::size_t>(number)] != -1)
            context.Note(FileName(memo.memoPath) + " holds memos of an earlier data file " + std::to_string(number) +
                         "; they show on the new records");
    }
    SyncDirectoryOf(collection.dataDir);
    lock.reset();  // the refresh of the index files takes it for each file it writes
    if (!hadIndexFiles) return ExitDone;
    context.Note(std::string("the index files of ") + Categories[category].prefix +
                 " no longer match; the program offers to refresh them (or: krn index DIR refresh " +
                 Categories[category].prefix + ")");
    return ExitDone;
}

}  // namespace karuno::krn
