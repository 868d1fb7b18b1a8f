/*
 * Brings the window up to date after a record was written, takes back the run's last change and
 * offers a record's earlier versions. Writers hand their history ids and written text to
 * KeepUndoableRecordChange, then call ShowRecordChange to refresh and select. UndoLastChange pops
 * those steps from app.undoable, where SaveShownMemo also puts memo changes, and finds the
 * replaced text in the history by id. ShowEarlierVersions writes through the same RestoreRecord
 * call and keeps its change as an undo step too. A memo being typed has to be stored before a
 * record is opened again, because OpenHit refills the memo box.
 */
#include "ui/record_changes.h"

#include <algorithm>

#include "browse/browse_list.h"
#include "collection/change_history.h"
#include "collection/data_file_bytes.h"
#include "views/change_time.h"
#include "collection/data_file_writer.h"
#include "collection/record_fields.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"
#include "text/sjis_bytes.h"
#include "ui/list_find.h"
#include "ui/list_order.h"
#include "ui/list_scroll.h"
#include "ui/refresh_in_place.h"
#include "ui/record_texts.h"
#include "ui/record_view.h"
#include "views/record_text.h"

namespace karuno::ui {

using namespace platform;
namespace ids = karuno::resources;
namespace texts = record_texts;

namespace {

constexpr std::size_t VersionsShown = 20;      // the newest earlier versions offered
constexpr std::size_t VersionSummaryBytes = 48;  // of a version's first line in its button

// The 1-based hit of `ref` in the list, 0 when the list does not hold it.
int HitOf(const HitList& hits, RecordRef ref) {
    // Hits count from 1 and the arrays from 0: a match at index 4 is returned as 5.
    for (int i = 0; i < hits.hitCount; ++i)
        if (hits.fileNumbers[i] == ref.fileNumber && hits.slotNumbers[i] == ref.slot) return i + 1;
    return 0;
}

void Tell(Application& app, WindowHandle owner, const std::string& text) {
    MessageBox(owner ? owner : app.windows.main, text, texts::RecordCaption, MB_OK | MB_ICONEXCLAMATION);
}

// The whole category listed again in the list's order (newest first for a
// list of search hits), sorted as the category's list is kept.
void ListCategoryAgain(Application& app) {
    Engine& engine = app.engine;
    // Decided before the find is ended and the list filled again, since it depends on the list as
    // it still stands.
    const bool newestFirst = engine.listQuery.kind != ListQuery::Kind::None || engine.hits.listedNewestFirst;
    EndListFind(app);
    if (newestFirst)
        BrowseNewestFirst(engine);
    else
        BrowseOldestFirst(engine);
    KeepListOrder(app);
}

// Makes `hit` both the selected row and the current hit, and scrolls only when it is out of sight.
// topRow is the number of rows above the window, so rows topRow + 1 to topRow + rows are visible.
// With 50 hits, 10 visible rows and topRow 0, hit 25 gives topRow 24 and stands first; hit 48 is
// held at lastTop 40, so that the window ends with row 50.
void SelectHit(Application& app, int hit) {
    ViewState& view = app.engine.view;
    view.selectedRow = static_cast<std::int16_t>(hit);
    view.currentHit = static_cast<std::uint16_t>(hit);
    const int rows = std::max(app.VisibleRows(), 1);
    if (hit <= view.topRow || hit > view.topRow + rows) {
        const int lastTop = std::max(0, view.shownCount - rows);
        view.topRow = static_cast<std::int16_t>(std::clamp(hit - 1, 0, lastTop));
    }
}

// A version's button: when it was replaced, and its first line cut on a
// character boundary.
std::string VersionCaption(const HistoryEntry& entry) {
    std::string summary = texts::NoRecordVersion;
    if (!datafile::IsEmptyRecord(entry.text)) {
        // Without a CR LF, find gives npos and substr takes the whole text.
        summary = entry.text.substr(0, entry.text.find("\r\n"));
        std::size_t end = 0;
        // Whole characters are added while they fit: with 47 bytes taken, a two-byte character
        // would make 49, so the summary stops at 47.
        while (end < summary.size() && end + Cp932CharacterSize(summary, end) <= VersionSummaryBytes)
            end += Cp932CharacterSize(summary, end);
        summary.resize(end);
    }
    // '&' would mark a mnemonic in a button's caption.
    std::replace(summary.begin(), summary.end(), '&', '+');
    return ChangeTimeText(entry.time) + "  " + summary;
}

// A version as the record view shows a record.
std::string VersionText(int category, const HistoryEntry& entry) {
    if (datafile::IsEmptyRecord(entry.text)) return texts::NoRecordVersion;
    const std::optional<RecordParts> parts = SplitRecordText(category, entry.text);
    // A version that does not split into fields is shown as its raw text, so that it can still be
    // read.
    if (!parts) return entry.text;
    return ComposeRecordText(category, RecordLines{parts->fields, parts->comment});
}

}  // namespace

std::optional<RecordRef> RecordAtHand(const Application& app) {
    const ViewState& view = app.engine.view;
    // Stays 0 on the title screen, which the range check below turns into no record; HitIsRecord
    // also rules out an end mark within the range.
    int hit = 0;
    if (view.viewMode == ViewMode::RecordMode) hit = view.currentHit;
    if (view.viewMode == ViewMode::ResultMode) hit = view.selectedRow;
    if (hit < 1 || hit > view.shownCount || !HitIsRecord(app, hit)) return std::nullopt;
    return HitRecord(app.engine.hits, hit);
}

void ShowRecordChange(Application& app, RecordRef ref, bool select) {
    // Refreshed first, so that the lookup below searches the list as it stands after the write.
    RefreshInPlace(app);
    ViewState& view = app.engine.view;
    if (!select || view.viewMode == ViewMode::TitleMode) return;
    int hit = HitOf(app.engine.hits, ref);
    if (hit == 0) {
        ListCategoryAgain(app);
        hit = HitOf(app.engine.hits, ref);
    }
    // When even the whole category does not hold the record, no row is selected.
    if (hit == 0) return;
    SelectHit(app, hit);
    ApplyListScrollRange(app);
    // OpenHit reads the record again and refills the memo box, so a caller that selects must have
    // stored the typed memo before.
    if (view.viewMode == ViewMode::RecordMode)
        OpenHit(app, hit);
    else
        app.FullRepaint();
}

void KeepUndoableRecordChange(Application& app, const std::vector<std::uint64_t>& historyIds,
                              const std::string& written) {
    // Each id becomes a step of its own with the same written text; the last id is taken back
    // first.
    for (std::uint64_t id : historyIds) app.undoable.push_back({id, true, written});
}

void UndoLastChange(Application& app) {
    Engine& engine = app.engine;
    if (engine.view.viewMode == ViewMode::RecordMode) SaveShownMemo(app);  // what was typed is a change too
    // A step whose entry is gone from the history is dropped and the next older one tried. The
    // first step that is found ends the call, whether or not it could be put back.
    while (!app.undoable.empty()) {
        const UndoStep step = app.undoable.back();
        // Taken off before the attempt, so a step that fails is not tried again by the next 元に戻す.
        app.undoable.pop_back();
        std::string problem;
        const std::vector<HistoryEntry> history = ReadHistory(engine.collection.dataDir, problem);
        const auto entry =
            std::find_if(history.begin(), history.end(), [&](const HistoryEntry& e) { return e.id == step.historyId; });
        if (entry == history.end()) continue;  // gone from the history
        if (entry->kind == HistoryKind::Memo) {
            // A store of its own, because the change may belong to another category than the open
            // one, which engine.memo serves.
            MemoStore store;
            LoadMemoMap(store, engine.collection, entry->category);
            SaveMemo(store, app, entry->ref, entry->text, true);
            if (engine.view.viewMode == ViewMode::RecordMode) {
                // The memo was written through the other store, so engine.memo loads its map again
                // before OpenHit fills the memo box from it.
                LoadMemoMap(engine.memo, engine.collection, engine.curCategory);
                OpenHit(app, engine.view.currentHit);
            }
            return;
        }
        // step.written is what the slot must still hold. If this run changed A to B and another
        // program then wrote C, the slot no longer equals B: the outcome is RecordChanged and C
        // stays.
        const DataFileWriteResult result =
            RestoreRecord(engine.collection.dataDir, entry->category, entry->ref, step.written, entry->text);
        if (!result.written) {
            Tell(app, {}, result.outcome == StageOutcome::RecordChanged ? std::string(texts::UndoChanged)
                                                                        : texts::UndoFailed + result.problem);
            return;
        }
        // Nothing is selected: the entry may lie in another category, and its file and slot
        // numbers would then name a different record of the open list.
        ShowRecordChange(app, entry->ref, false);
        return;
    }
}

void ShowEarlierVersions(Application& app) {
    Engine& engine = app.engine;
    const std::optional<RecordRef> ref = RecordAtHand(app);
    if (!ref) return;
    // Bringing a version back opens the record again, which would replace a memo still being
    // typed.
    if (engine.view.viewMode == ViewMode::RecordMode) SaveShownMemo(app);
    const int category = engine.curCategory;
    const std::string& dataDir = engine.collection.dataDir;
    std::string problem;
    const std::vector<HistoryEntry> history = ReadHistory(dataDir, problem);
    if (!problem.empty()) {
        Tell(app, {}, texts::Unreadable + problem);
        return;
    }
    // Pointers into `history`, which stays unchanged until the function returns. It is walked from
    // its end, so the newest version comes first; the index here is also the button's offset from
    // VersionBaseId.
    std::vector<const HistoryEntry*> versions;
    for (auto entry = history.rbegin(); entry != history.rend() && versions.size() < VersionsShown; ++entry)
        if (entry->kind == HistoryKind::Record && entry->category == category &&
            entry->ref.fileNumber == ref->fileNumber && entry->ref.slot == ref->slot)
            versions.push_back(&*entry);
    if (versions.empty()) {
        Tell(app, {}, texts::NoVersions);
        return;
    }
    std::vector<std::string> captions;
    for (const HistoryEntry* entry : versions) captions.push_back(VersionCaption(*entry));
    char serial[8];
    // File 3, slot 7 gives "0307".
    std::snprintf(serial, sizeof serial, "%02d%02d", ref->fileNumber, ref->slot);
    const std::string caption = std::string(texts::VersionsCaption) + " " + serial;
    std::size_t chosen = 0;
    // `chosen` follows each button and outlives the dialog, so the version last shown is the one
    // restored.
    const auto show = [&](WindowHandle dialog, std::size_t version) {
        chosen = version;
        SetDlgItemText(dialog, ids::VersionTextId, VersionText(category, *versions[version]));
    };
    const int answer = DialogBox(
        resources::EarlierVersionsDialog(caption, captions), app.windows.main,
        [&](WindowHandle dialog, unsigned message, WordParam wordParam, LongParam) {
            if (message == WM_INITDIALOG) {
                CheckDlgButton(dialog, ids::VersionBaseId, BST_CHECKED);
                show(dialog, 0);
                SetFocus(GetDlgItem(dialog, ids::VersionBaseId));
                return false;  // the focus is set
            }
            if (message != WM_COMMAND) return false;
            const int id = static_cast<int>(wordParam & 0xFFFF);
            if (id >= ids::VersionBaseId && id < ids::VersionBaseId + static_cast<int>(versions.size())) {
                show(dialog, static_cast<std::size_t>(id - ids::VersionBaseId));
                return true;
            }
            if (id == ids::RestoreVersionId || id == IDOK) {
                EndDialog(dialog, 1);
                return true;
            }
            if (id == IDCANCEL) {
                EndDialog(dialog, 0);
                return true;
            }
            return false;
        });
    if (answer != 1) return;
    const HistoryEntry& version = *versions[chosen];
    // Read after the dialog has closed, because the record may have been written while it was
    // open; RestoreRecord compares the slot with this text.
    const std::optional<std::string> now = ReadRecordText(dataDir, category, *ref, problem);
    if (!now) {
        Tell(app, {}, texts::Unreadable + problem);
        return;
    }
    // The slot already holds this version: nothing is written and no undo step is kept.
    if (*now == version.text) return;
    const DataFileWriteResult result = RestoreRecord(dataDir, category, *ref, *now, version.text);
    if (!result.written) {
        Tell(app, {}, texts::UndoFailed + result.problem);
        return;
    }
    // A later undo compares the slot with this text, so a version without a record is kept as the
    // category's empty record text.
    KeepUndoableRecordChange(app, result.historyIds, datafile::IsEmptyRecord(version.text)
                                                         ? datafile::EmptyRecordText(category)
                                                         : version.text);
    // The record is written by now, so a history problem is only reported and the window is still
    // brought up to date.
    if (!result.historyProblem.empty()) Tell(app, {}, texts::NoHistory + result.historyProblem);
    ShowRecordChange(app, *ref, true);
}

}  // namespace karuno::ui
