// conflicts: the conflict copies that syncing tools leave in the
// collection folder, listed, and with --merge their memos taken in
// (collection/sync_conflicts.h).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ostream>

#include "collection/data_file_bytes.h"
#include "collection/memo_store.h"
#include "collection/sync_conflicts.h"
#include "tools/krn/commands.h"

namespace karuno::krn {

namespace {

// Gives the category's prefix, a space, then file number and slot as two digits each: file 3, slot
// 7 ends in "0307". MemoCopy also prints this inside the krn memo command it suggests, so the form
// has to stay one that command takes. The category must be a valid index into Categories.
std::string Named(int category, RecordRef ref) {
    char serial[8];
    std::snprintf(serial, sizeof serial, "%02d%02d", ref.fileNumber, ref.slot);
    return std::string(Categories[category].prefix) + " " + serial;
}

std::string FirstLine(const std::string& record) {
    if (datafile::IsEmptyRecord(record)) return "(no record)";
    // Without a line break find gives npos, and substr then returns the whole record.
    return record.substr(0, record.find("\r\n"));
}

// Lists (and with `merge` takes in) the memos of a memo file's copy; true
// when the copy was merged whole and removed.
bool MemoCopy(Context& context, const std::string& dataDir, const ConflictCopy& copy, bool merge) {
    std::vector<RecordDifference> only, different;
    std::string problem;
    // Nothing here or in RunConflicts catches this, so a copy that can't be compared ends the run
    // and the copies after it are not looked at.
    if (!CompareMemoCopy(dataDir, copy, only, different, problem)) throw UsageError{problem};
    context.io.out << "  " << only.size() << " memos only in the copy, " << different.size() << " different\n";
    bool merged = false;
    if (merge) {
        ConsoleUi ui(context);
        ui.SetSubject(MemoFilePath(dataDir, copy.category));
        // With a subject set, ShowMessageBox adds the text of errno to its message; a value left
        // from an earlier call would be reported as the cause.
        errno = 0;
        // The memos that differ are listed for the user to choose (krn memo
        // stores the copy's); none is chosen here.
        merged = MergeMemoCopy(
            dataDir, copy, only, different, ui, [](const RecordDifference&) { return MemoChoice::Later; },
            [&](const RecordDifference& d) {
                context.io.out << "  " << Named(copy.category, d.ref) << ": taken from the copy: "
                               << context.Printed(d.theirs) << '\n';
            },
            problem);
        // Thrown before the result is returned, so a merge that reports a problem is never
        // announced as merged.
        if (!problem.empty()) throw UsageError{problem};
    } else {
        // With merge the callback above names these memos as they are taken in, so they are listed
        // here only without it.
        for (const RecordDifference& d : only)
            context.io.out << "  " << Named(copy.category, d.ref) << ": only in the copy: " << context.Printed(d.theirs)
                           << '\n';
    }
    // Listed in both modes, since answering Later leaves each of these undecided.
    for (const RecordDifference& d : different)
        context.io.out << "  " << Named(copy.category, d.ref) << ": the collection's memo " << context.Printed(d.ours)
                       << ", the copy's " << context.Printed(d.theirs) << " (to keep the copy's: krn memo " << dataDir
                       << " " << Named(copy.category, d.ref) << " TEXT)\n";
    return merged;
}

// Lists how a data file's copy differs; true when it holds just what the
// collection holds.
bool DataFileCopy(Context& context, const std::string& dataDir, const ConflictCopy& copy) {
    std::vector<RecordDifference> different;
    std::string problem;
    if (!CompareDataFileCopy(dataDir, copy, different, problem)) throw UsageError{problem};
    context.io.out << "  " << different.size() << " records differ from " << copy.original << '\n';
    // Only first lines are shown, so records that differ further down can print the same text on
    // both sides.
    for (const RecordDifference& d : different)
        context.io.out << "  " << Named(copy.category, d.ref) << ": the collection's " << context.Printed(FirstLine(d.ours))
                       << ", the copy's " << context.Printed(FirstLine(d.theirs)) << '\n';
    if (!different.empty())
        context.io.out << "  nothing of a data file's copy is merged: take a record's text into the collection "
                          "with krn edit, then remove the copy\n";
    return different.empty();
}

}  // namespace

int RunConflicts(Context& context) {
    context.args.ExpectCount(0, 1);
    const std::string dir = TakeCollectionDir(context, context.args.Positional().size() == 1);
    const std::string dataDir = CollectionDir(dir);
    const bool merge = context.args.Has(Flag::Merge);
    // The list is complete before the loop starts, so removing copies on the way does not disturb
    // it.
    const std::vector<ConflictCopy> copies = FindConflictCopies(dataDir);
    if (copies.empty()) {
        // Under -q the note is dropped and only the exit code tells that nothing was found.
        context.Note("no conflict copy in " + dataDir);
        return ExitNothingFound;
    }
    for (const ConflictCopy& copy : copies) {
        context.io.out << FileName(copy.path) << ": a " << copy.tool << " conflict copy of " << copy.original << '\n';
        switch (copy.kind) {
            case CollectionFileKind::MemoFile:
                if (MemoCopy(context, dataDir, copy, merge)) {
                    context.io.out << "  merged; the copy is removed\n";
                } else if (merge) {
                    context.io.out << "  the copy stays until the memos that differ are chosen (remove it to keep the collection's)\n";
                }
                break;
            case CollectionFileKind::DataFile:
                // DataFileCopy stands left of && because it also prints the differences; the other
                // way round, nothing would be listed without --merge.
                if (DataFileCopy(context, dataDir, copy) && merge) {
                    // A failed removal ends the run; copies handled earlier stay merged or
                    // removed.
                    if (::unlink(copy.path.c_str()) != 0) throw UsageError{SystemError(copy.path, errno)};
                    context.io.out << "  the same as the collection's; the copy is removed\n";
                }
                break;
            case CollectionFileKind::IndexFile:
                context.io.out << "  index files are made again from the data files (krn index refresh); the copy "
                                  "can be removed\n";
                break;
        }
    }
    // Also returned when copies remain, whether unmerged or merely listed.
    return ExitDone;
}

}  // namespace karuno::krn
