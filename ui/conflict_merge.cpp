/*
 * Walks through the conflict copies in the data folder, merges those of memo files and closes with
 * one summary. Each memo copy is compared first, and the differences found are handed to the
 * merge, which calls back here for the user's choice and for the count. A copy that cannot be
 * compared is reported and passed over, so the others still get their turn.
 */
#include "ui/conflict_merge.h"

#include <cstdio>

#include "collection/sync_conflicts.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"
#include "ui/refresh_in_place.h"

namespace karuno::ui {

using namespace platform;
namespace ids = karuno::resources;

namespace {

// The texts below are code page 932 bytes. A literal is split where a plain letter that is also a
// hex digit follows an escape, because the compiler would otherwise read "\x8E" and "c" as one
// escape.
constexpr const char* Caption = "\x83\x81\x83\x82\x82\xCC\x8F\xD5\x93\xCB";  // メモの衝突
// " のメモが二つあります。どちらを残しますか?"
constexpr const char* TwoMemos =
    " \x82\xCC\x83\x81\x83\x82\x82\xAA\x93\xF1\x82\xC2\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81"
    "B\x82\xC7\x82\xBF\x82\xE7\x82\xF0\x8E"
    "c\x82\xB5\x82\xDC\x82\xB7\x82\xA9?";
// " 件のメモを取り込み、衝突コピーを削除しました。"
constexpr const char* MergedWhole =
    " \x8C\x8F\x82\xCC\x83\x81\x83\x82\x82\xF0\x8E\xE6\x82\xE8\x8D\x9E\x82\xDD\x81"
    "A\x8F\xD5\x93\xCB\x83R\x83s\x81[\x82\xF0\x8D\xED\x8F\x9C\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
    "B";
// " 件のメモを取り込みました。衝突コピーは残っています。"
constexpr const char* CopiesLeft =
    " \x8C\x8F\x82\xCC\x83\x81\x83\x82\x82\xF0\x8E\xE6\x82\xE8\x8D\x9E\x82\xDD\x82\xDC\x82\xB5\x82\xBD\x81"
    "B\x8F\xD5\x93\xCB\x83R\x83s\x81[\x82\xCD\x8E"
    "c\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81"
    "B";
// "データファイルと索引ファイルの衝突コピーは取り込みません (krn conflicts で比べられます)。"
constexpr const char* OtherCopies =
    "\x83"
    "f\x81[\x83^\x83t\x83@\x83"
    "C\x83\x8B\x82\xC6\x8D\xF5\x88\xF8\x83t\x83@\x83"
    "C\x83\x8B\x82\xCC\x8F\xD5\x93\xCB\x83R\x83s\x81[\x82\xCD\x8E\xE6\x82\xE8\x8D\x9E\x82\xDD\x82\xDC\x82\xB9\x82\xF1 "
    "(krn conflicts \x82\xC5\x94\xE4\x82\xD7\x82\xE7\x82\xEA\x82\xDC\x82\xB7)\x81"
    "B";

// File 3, slot 7 becomes "0307" after the category's name. The buffer holds seven characters and
// the end mark; snprintf cuts off anything longer.
std::string RecordNamed(int category, RecordRef ref) {
    char serial[8];
    std::snprintf(serial, sizeof serial, "%02d%02d", ref.fileNumber, ref.slot);
    return std::string(Categories[category].displayName) + " " + serial;
}

// The user's choice between the two memos of one record.
MemoChoice AskWhichMemo(Application& app, int category, const RecordDifference& difference) {
    // The dialog ends with the id of the pressed button, which is turned into a choice below.
    const int answer = DialogBox(ids::MemoChoiceDialog(), app.windows.main,
                                 [&](WindowHandle dialog, unsigned message, WordParam wordParam, LongParam) {
                                     if (message == WM_INITDIALOG) {
                                         SetDlgItemText(dialog, ids::MemoChoiceRecordId,
                                                        RecordNamed(category, difference.ref) + TwoMemos);
                                         SetDlgItemText(dialog, ids::MemoChoiceOursId, difference.ours);
                                         SetDlgItemText(dialog, ids::MemoChoiceTheirsId, difference.theirs);
                                         SetFocus(GetDlgItem(dialog, ids::MemoChoiceKeepId));
                                         return true;
                                     }
                                     if (message != WM_COMMAND) return false;
                                     // Other commands, such as notices from the text fields, leave
                                     // the dialog open.
                                     if (wordParam == ids::MemoChoiceKeepId || wordParam == ids::MemoChoiceTakeId ||
                                         wordParam == IDCANCEL) {
                                         EndDialog(dialog, static_cast<int>(wordParam));
                                         return true;
                                     }
                                     return false;
                                 });
    // Any answer but the two buttons counts as Later, so neither memo is chosen without a clear
    // decision.
    if (answer == ids::MemoChoiceKeepId) return MemoChoice::Collection;
    if (answer == ids::MemoChoiceTakeId) return MemoChoice::Copy;
    return MemoChoice::Later;
}

}  // namespace

void RunConflictMerge(Application& app) {
    // A copy of the path, so that it does not depend on app, which is handed to the merge and the
    // refresh.
    const std::string dataDir = app.engine.collection.dataDir;
    // These four run over the whole loop: memos taken, whether a memo copy remains, whether copies
    // of other kinds were met, and how many memo copies there were.
    int taken = 0;
    bool left = false;
    bool others = false;
    int memoCopies = 0;
    for (const ConflictCopy& copy : FindConflictCopies(dataDir)) {
        if (copy.kind != CollectionFileKind::MemoFile) {
            others = true;
            continue;
        }
        ++memoCopies;
        // Declared inside the loop, so differences and messages of one copy do not carry over to
        // the next.
        std::vector<RecordDifference> only, different;
        std::string problem;
        if (!CompareMemoCopy(dataDir, copy, only, different, problem)) {
            app.ShowMessageBox(problem, Caption, MessageIcon::Exclamation, MessageButtons::Ok, MessageOwner::MainWindow);
            // A copy that could not be compared stays in the folder, so the summary must not
            // report the copies as removed.
            left = true;
            continue;
        }
        // あとで leaves the rest of this copy for another time.
        bool later = false;
        // The first callback settles a record with two different memos; the second adds one to
        // taken for each record reported to it.
        const bool merged = MergeMemoCopy(
            dataDir, copy, only, different, app,
            [&](const RecordDifference& difference) {
                // After one Later the rest of this copy is answered without a dialog; the flag
                // starts afresh with the next copy.
                if (later) return MemoChoice::Later;
                const MemoChoice choice = AskWhichMemo(app, copy.category, difference);
                later = choice == MemoChoice::Later;
                return choice;
            },
            [&](const RecordDifference&) { ++taken; }, problem);
        // Tested apart from merged, so that a message is shown whichever result the merge gave.
        if (!problem.empty())
            app.ShowMessageBox(problem, Caption, MessageIcon::Exclamation, MessageButtons::Ok, MessageOwner::MainWindow);
        // One unfinished copy is enough to choose the CopiesLeft wording for the whole run.
        left = left || !merged;
    }
    // Done before the early return, so the screen is refreshed even when no copy was found.
    RefreshInPlace(app);
    if (memoCopies == 0 && !others) return;
    // Three memos taken with nothing left gives "3" and MergedWhole. Without memo copies the text
    // starts empty, and OtherCopies then stands alone with no line break before it.
    std::string summary = memoCopies == 0 ? "" : std::to_string(taken) + (left ? CopiesLeft : MergedWhole);
    if (others) summary += (summary.empty() ? "" : "\n") + std::string(OtherCopies);
    app.ShowMessageBox(summary, Caption, MessageIcon::Exclamation, MessageButtons::Ok, MessageOwner::MainWindow);
}

}  // namespace karuno::ui
