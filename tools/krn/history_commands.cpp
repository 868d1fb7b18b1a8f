// history and restore: the earlier versions of records and memos that the
// writers keep (collection/change_history.h), listed and brought back.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ostream>

#include "collection/change_history.h"
#include "collection/data_file_bytes.h"
#include "views/change_time.h"
#include "collection/data_file_writer.h"
#include "collection/memo_store.h"
#include "tools/krn/commands.h"

namespace karuno::krn {

namespace {

// File number and slot, two zero-padded digits each, so file 3, slot 12 gives "0312". This is the
// FFSS form RunHistory takes as an argument, so a listed serial can be typed back to narrow the
// listing.
std::string Serial(RecordRef ref) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d%02d", ref.fileNumber, ref.slot);
    return text;
}

// What an earlier version was, in a few words: a record's first line, a
// memo's text, or that there was none.
std::string Summary(const HistoryEntry& entry) {
    if (entry.kind == HistoryKind::Memo) return entry.text.empty() ? "(no memo)" : entry.text;
    // Tested before the first line is cut out, so that an empty record is listed as such and not
    // by whatever its first line holds.
    if (datafile::IsEmptyRecord(entry.text)) return "(no record)";
    // Without a CR LF, find gives npos and substr returns the whole text.
    return entry.text.substr(0, entry.text.find("\r\n"));
}

// Asks ParseCategory itself and drops the value, so the test accepts exactly what the later parse
// will. Only UsageError means no; other exceptions pass through.
bool IsCategoryName(const Context& context, const std::string& text) {
    try {
        ParseCategory(context, text);
        return true;
    } catch (const UsageError&) {
        return false;
    }
}

// Turns a reading problem into a UsageError, so neither command works from a history that was read
// with one; entries that came with it are dropped.
std::vector<HistoryEntry> History(const std::string& dataDir) {
    std::string problem;
    std::vector<HistoryEntry> entries = ReadHistory(dataDir, problem);
    if (!problem.empty()) throw UsageError{problem};
    return entries;
}

}  // namespace

int RunHistory(Context& context) {
    context.args.ExpectCount(0, 3);
    const auto& given = context.args.Positional();
    // The count and form of the arguments decide whether the first is DIR: three always include
    // it; "EIGA 0312" ends in a serial, so it has none; "films EIGA" does not, so films is DIR; a
    // lone argument is DIR unless it names a category.
    const bool dirGiven = given.size() == 3 || (given.size() == 2 && !LooksLikeSerial(given[1])) ||
                          (given.size() == 1 && !IsCategoryName(context, given[0]));
    const std::string dir = TakeCollectionDir(context, dirGiven);
    const std::string dataDir = CollectionDir(dir);
    std::optional<int> category;
    std::optional<RecordRef> ref;
    // Read afresh after TakeCollectionDir: from here on, position 0 is the category and position 1
    // the serial, whether or not a DIR was given.
    if (!context.args.Positional().empty()) category = ParseCategory(context, context.args.At(0, "CATEGORY"));
    if (context.args.Positional().size() == 2) ref = ParseSerial(context.args.At(1, "FFSS"));

    const std::vector<HistoryEntry> entries = History(dataDir);
    bool any = false;
    // Walked from the back, so the last entry ReadHistory returned is printed first.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (category && entry->category != *category) continue;
        if (ref && (entry->ref.fileNumber != ref->fileNumber || entry->ref.slot != ref->slot)) continue;
        context.io.out << entry->id << "  " << ChangeTimeText(entry->time) << "  " << Categories[entry->category].prefix << ' '
                       << Serial(entry->ref) << "  " << (entry->kind == HistoryKind::Memo ? "memo  " : "record")
                       << "  " << context.Printed(Summary(*entry)) << '\n';
        any = true;
    }
    if (!any) context.Note("no change is kept in the history of " + dataDir);
    // Also "nothing found" when the history has entries but the category or serial filter passes
    // none.
    return any ? ExitDone : ExitNothingFound;
}

int RunRestore(Context& context) {
    context.args.ExpectCount(1, 2);
    const std::string dir = TakeCollectionDir(context, context.args.Positional().size() == 2);
    const std::string dataDir = CollectionDir(dir);
    std::uint64_t id = 0;
    const std::string& idText = context.args.At(0, "ID");
    // The end pointer must reach the end of the text, or "12x" would pass as 12. A minus sign, an
    // empty text and a number too large for 64 bits are refused as well.
    const auto [end, error] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
    if (error != std::errc() || end != idText.data() + idText.size())
        throw UsageError{"\"" + idText + "\" is no history ID (krn history lists them)"};
    const std::vector<HistoryEntry> entries = History(dataDir);
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const HistoryEntry& e) { return e.id == id; });
    if (found == entries.end()) throw UsageError{"no change " + idText + " in the history of " + dataDir};
    // Refers into entries, which must therefore stay alive and unchanged until the function
    // returns.
    const HistoryEntry& entry = *found;
    const std::string named = std::string(Categories[entry.category].prefix) + " " + Serial(entry.ref);

    Engine engine;
    // Category, file and slot all come from the history entry; the user gives only the ID.
    OpenCategory(engine, dir, entry.category);
    std::uint64_t kept = 0;
    if (entry.kind == HistoryKind::Memo) {
        LoadMemoBlock(engine.memo, entry.ref.fileNumber);
        // Compared before saving, so that restoring the same change twice writes nothing the
        // second time and still exits as done.
        if (MemoEntry(engine.memo, entry.ref.slot) == entry.text) {
            context.Note("the memo of " + named + " is already as change " + idText + " kept it; nothing was written");
            return ExitDone;
        }
        ConsoleUi ui(context);
        ui.SetSubject(engine.memo.memoPath);
        errno = 0;
        SaveMemo(engine.memo, ui, entry.ref, entry.text, true);
        // Any message shown through ui during the save counts as failure, and the success line
        // below is not printed.
        if (ui.MessagesShown() != 0) return ExitUsage;
        kept = engine.memo.historyId;
    } else {
        std::string problem;
        const std::optional<std::string> now = ReadRecordText(engine.collection.dataDir, entry.category, entry.ref, problem);
        if (!now) throw UsageError{problem};
        const bool wasEmpty = datafile::IsEmptyRecord(entry.text);
        // Two empty records may differ in their bytes, so equality alone would not catch that
        // there is nothing to restore.
        if (*now == entry.text || (wasEmpty && datafile::IsEmptyRecord(*now))) {
            context.Note(named + " is already as change " + idText + " kept it; nothing was written");
            return ExitDone;
        }
        const DataFileWriteResult result =
            RestoreRecord(engine.collection.dataDir, entry.category, entry.ref, *now, entry.text);
        if (!result.written) throw UsageError{result.problem + "; nothing was written"};
        if (!result.historyIds.empty()) kept = result.historyIds.front();
        if (!result.historyProblem.empty()) context.Note(result.historyProblem);
    }
    context.io.out << named << ": " << (entry.kind == HistoryKind::Memo ? "memo" : "record") << " restored from change "
                   << id;
    // Zero means no ID was reported for the replaced version, so the clause is left out. Otherwise
    // the ID printed here can be given to restore to go back.
    if (kept != 0) context.io.out << "; what it replaced is change " << kept;
    context.io.out << '\n';
    return ExitDone;
}

}  // namespace karuno::krn
