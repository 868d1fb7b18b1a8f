// pack: data files from plain text, never over an existing file.
//
// A source file holds records one after the other, each ended by a line
// that begins with "---" (the last one may end with the file instead):
// the category's field lines in field order, one each, then, when the
// record has a comment, an empty line and the comment lines as they are.
// Records are packed 100 to a data file; the last file is filled up with
// empty records, so that every data file holds the 100 records the program
// expects. With --append, those empty records at the end of the newest
// data file are filled first.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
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

// Replaces the existing file `path` by `bytes`: a temporary file with the
// old one's permissions is written and synced, then renamed over it, so
// that the file is either wholly old or wholly new.
bool ReplaceExistingFile(const std::string& path, const std::string& bytes, std::string& error) {
    errno = 0;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        error = std::strerror(errno);
        return false;
    }
    FileReplacement out(path);
    if (!WriteAndFinish(out, bytes, error)) return false;
    if (::chmod(out.TemporaryPath().c_str(), status.st_mode & 07777) == 0 && out.CommitReplacing()) return true;
    error = "cannot put the new file in its place: " + std::string(std::strerror(errno));
    return false;
}

// The newest data file of a category, ready to take records in the empty
// records that pad its end.
struct AppendTarget {
    int number = -1;                 // -1: the category has no data file
    int firstFree = SlotsPerFile;    // the first of the trailing empty records
    std::string head;                // the file's bytes before that record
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
    if (target.firstFree < SlotsPerFile)
        target.head = file.bytes.substr(0, static_cast<std::size_t>(file.offsets[static_cast<std::size_t>(target.firstFree)]));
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
    const AppendTarget& target = plan.target;
    const std::size_t appended = plan.appended;
    const int first = plan.first;
    const std::size_t fileTotal = plan.fileTotal;

    // Under the lock the temporary files that killed writers left are
    // removed: every writer of such a file holds the lock while it lives.
    for (int n = 0; n < FilesPerCategory; ++n)
        RemoveLeftovers(DataFilePath(collection.dataDir, category, n), collection.listing.HiddenNames());

    MemoStore memo;
    LoadMemoMap(memo, collection, category);
    const bool hadIndexFiles = [&] {
        for (int f = 1; f <= Categories[category].slotCount; ++f)
            if (FindCollectionFile(IndexFilePath(collection.dataDir, category, f))) return true;
        return false;
    }();

    if (appended > 0) {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < appended; ++i) texts.push_back(records[i].text);
        while (texts.size() < static_cast<std::size_t>(SlotsPerFile - target.firstFree)) texts.push_back(datafile::EmptyRecordText(category));
        const std::string path = FindCollectionFile(DataFilePath(collection.dataDir, category, target.number))
                                     .value_or(DataFilePath(collection.dataDir, category, target.number));
        std::string error;
        const std::string bytes =
            DataFileBytes(path, [&] { return datafile::ExtendDataFile(target.head, target.firstFree, texts); });
        // The record count stays as it was, so the index files would look
        // current: they are marked stale before the file changes, and stay
        // so until the refresh below (or any later one) has rebuilt them.
        if (hadIndexFiles && !SetIndexStaleMark(collection.dataDir, category))
            throw UsageError{IndexStaleMarkPath(collection.dataDir, category) + ": cannot mark the index files stale: " +
                             std::strerror(errno) + "; nothing was written"};
        if (!ReplaceExistingFile(path, bytes, error))
            throw UsageError{FileName(path) + ": " + error + "; the file is as it was"};
        const std::size_t left = static_cast<std::size_t>(SlotsPerFile - target.firstFree) - appended;
        context.io.out << FileName(path) << ": " << Count(appended, "records added");
        if (left > 0) context.io.out << " and " << Count(left, "empty ones left");
        context.io.out << '\n';
        LoadMemoBlock(memo, target.number);
        for (int slot = target.firstFree; slot < target.firstFree + static_cast<int>(appended); ++slot)
            if (MemoEntry(memo, slot)[0] != '\0') {
                context.Note(FileName(memo.memoPath) + " holds memos of empty records of " + FileName(path) +
                             " (the first in slot " + std::to_string(slot) + "); they show on the new records");
                break;
            }
    }

    for (std::size_t f = 0; f < fileTotal; ++f) {
        const int number = first + static_cast<int>(f);
        std::vector<std::string> texts;
        for (std::size_t i = appended + f * SlotsPerFile; i < records.size() && texts.size() < SlotsPerFile; ++i)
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
    if (appended > 0) {
        // Records changed inside a file leave the record count as it was, so
        // the program would not see that the index files no longer match:
        // they are rebuilt now.
        Engine rescanned;
        StartEngine(rescanned, collection.dataDir);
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
    context.Note(std::string("the index files of ") + Categories[category].prefix +
                 " no longer match; the program offers to refresh them (or: krn index DIR refresh " +
                 Categories[category].prefix + ")");
    return ExitDone;
}

}  // namespace karuno::krn
