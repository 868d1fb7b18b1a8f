#include "ui/record_view.h"

#include <algorithm>

#include "resources/resource_ids.h"
#include "ui/record_name.h"
#include "views/record_matches.h"
#include "views/record_text.h"

namespace karuno::ui {

using namespace platform;

namespace {

constexpr const char* WrappedToFirstNote =
    "\x8d\xc5\x8c\xe3\x82\xdc\x82\xc5\x92\x54\x82\xb5\x82\xbd\x82\xcc\x82\xc5\x8d\xc5\x8f\x89\x82\xcc\x88\xea"
    "\x92\x76\x82\xc9\x96\xdf\x82\xe8\x82\xdc\x82\xb5\x82\xbd";  // 最後まで探したので最初の一致に戻りました
constexpr const char* WrappedToLastNote =
    "\x8d\xc5\x8f\x89\x82\xdc\x82\xc5\x92\x54\x82\xb5\x82\xbd\x82\xcc\x82\xc5\x8d\xc5\x8c\xe3\x82\xcc\x88\xea"
    "\x92\x76\x82\xc9\x96\xdf\x82\xe8\x82\xdc\x82\xb5\x82\xbd";  // 最初まで探したので最後の一致に戻りました

// Marks where the search that filled the list matched the record shown.
void MarkMatches(Application& app, int category, const std::string& text, const std::vector<RecordPiece>& pieces) {
    std::vector<EditMark> marks;
    for (const ByteStretch& stretch : RecordMatchStretches(category, text, pieces, app.engine.listQuery))
        marks.push_back({static_cast<unsigned>(stretch.begin), static_cast<unsigned>(stretch.end)});
    SendMessage(app.windows.recordEdit, EM_SETMARKS, marks.size(), reinterpret_cast<LongParam>(marks.data()));
    app.recordMarks = static_cast<int>(marks.size());
    app.currentMark = -1;
}

}  // namespace

bool HitIsRecord(const Application& app, int hit) {
    const HitList& hits = app.engine.hits;
    if (hit < 1 || static_cast<std::size_t>(hit) > HitCapacity(hits)) return false;
    return hits.slotNumbers[hit - 1] != NoRecord && hits.fileNumbers[hit - 1] != NoRecord;
}

namespace {

struct ShownRecord {
    std::string text;
    std::vector<RecordPiece> pieces;
};

// The labelled text of the record of hit `hit`, read from its data file; a
// record whose data file has gone shows as an empty text.
ShownRecord ReadShownRecord(Application& app, int hit) {
    Engine& engine = app.engine;
    const int file = engine.hits.fileNumbers[hit - 1];
    const int slot = engine.hits.slotNumbers[hit - 1];
    OpenDataFile(engine.openData, engine.collection, engine.curCategory, file);
    LoadMemoBlock(engine.memo, file);
    ShownRecord shown;
    if (SeekRecordText(engine.openData, slot))
        shown.text = ComposeRecordText(engine.curCategory, engine.openData.dataStream, RecordBufferSize, &shown.pieces);
    return shown;
}

void ShowRecordText(Application& app, const ShownRecord& shown) {
    const int category = app.engine.curCategory;
    SetWindowText(app.windows.recordEdit, shown.text);
    SetAccessibleName(app.windows.recordEdit, RecordTextName(category, shown.text, shown.pieces));
    MarkMatches(app, category, shown.text, shown.pieces);
}

}  // namespace

void OpenHit(Application& app, int hit) {
    Engine& engine = app.engine;
    ViewState& view = engine.view;
    if (hit == 0) hit = 1;
    // An end mark is never opened: there is no record whose memo could be
    // shown or stored.
    if (!HitIsRecord(app, hit)) return;
    view.viewMode = ViewMode::RecordMode;
    view.currentHit = static_cast<std::uint16_t>(hit);
    view.selectedRow = static_cast<std::int16_t>(hit);

    const ShownRecord shown = ReadShownRecord(app, hit);
    SetWindowText(app.windows.memoEdit, MemoEntry(engine.memo, engine.hits.slotNumbers[hit - 1]));
    ShowRecordText(app, shown);
    app.FullRepaint();
    // Laid out now: the first match is brought into view.
    if (app.recordMarks > 0) {
        app.currentMark = 0;
        SendMessage(app.windows.recordEdit, EM_SHOWMARK, 0);
    }
}

void ShowRecordAgain(Application& app) {
    const int hit = app.engine.view.currentHit;
    if (!HitIsRecord(app, hit)) return;
    const ShownRecord shown = ReadShownRecord(app, hit);
    if (shown.text != GetWindowText(app.windows.recordEdit)) ShowRecordText(app, shown);
    const std::string memo(MemoEntry(app.engine.memo, app.engine.hits.slotNumbers[hit - 1]));
    if (SendMessage(app.windows.memoEdit, EM_GETMODIFY) == 0 && memo != GetWindowText(app.windows.memoEdit))
        SetWindowText(app.windows.memoEdit, memo);
    app.FullRepaint();
}

void ShowNextMatch(Application& app, bool forward) {
    if (app.engine.view.viewMode != ViewMode::RecordMode || app.recordMarks == 0) return;
    const int count = app.recordMarks;
    const int next = forward ? (app.currentMark + 1) % count : (app.currentMark + count - 1) % count;
    // Going past the last match (or before the first) starts over at the
    // other end; a note says so, or the jump back would look like a new match.
    const bool wrapped = count > 1 && (forward ? next < app.currentMark : next > app.currentMark);
    app.currentMark = next;
    SendMessage(app.windows.recordEdit, EM_SHOWMARK, static_cast<WordParam>(app.currentMark));
    if (wrapped) ShowNote(app.windows.recordEdit, forward ? WrappedToFirstNote : WrappedToLastNote);
}

void ShowPreviousHit(Application& app) {
    ViewState& view = app.engine.view;
    if (view.currentHit <= 1) return;
    SaveShownMemo(app);
    view.currentHit = static_cast<std::uint16_t>(view.currentHit - 1);
    SendMessage(app.windows.main, WM_COMMAND, resources::CmdOpenRecord, MakeLong(view.currentHit, 0));
    if (static_cast<std::uint16_t>(view.topRow) >= view.currentHit) {
        view.topRow = static_cast<std::int16_t>(view.topRow - 1);
        SetScrollPos(app.windows.boxList, SB_VERT, view.topRow, true);
    }
}

void ShowNextHit(Application& app) {
    ViewState& view = app.engine.view;
    if (view.currentHit >= view.shownCount) return;
    // The end of the list comes early when data files went missing after
    // the list was filled: the end mark is never stepped on.
    if (!HitIsRecord(app, view.currentHit + 1)) return;
    SaveShownMemo(app);
    view.currentHit = static_cast<std::uint16_t>(view.currentHit + 1);
    SendMessage(app.windows.main, WM_COMMAND, resources::CmdOpenRecord, MakeLong(view.currentHit, 0));
    if (static_cast<std::uint16_t>(view.topRow + app.VisibleRows()) < view.currentHit) {
        view.topRow = static_cast<std::int16_t>(view.topRow + 1);
        SetScrollPos(app.windows.boxList, SB_VERT, view.topRow, true);
    }
}

void CopySelection(Application& app) {
    SendMessage(app.windows.recordEdit, WM_COPY);
    SendMessage(app.windows.recordEdit, EM_SETSEL, 1, MakeLong(0xFFFF, 0));
}

void FocusMemo(Application& app) {
    SetFocus(app.windows.memoEdit);
    const unsigned end = static_cast<unsigned>(GetWindowText(app.windows.memoEdit).size());
    SendMessage(app.windows.memoEdit, EM_SETSEL, 0, MakeLong(end, end));
}

void SaveShownMemo(Application& app) {
    Engine& engine = app.engine;
    const int hit = engine.view.currentHit;
    if (!HitIsRecord(app, hit)) return;
    // The store writes the memo only when the box says it was changed.
    const bool modified = SendMessage(app.windows.memoEdit, EM_GETMODIFY) != 0;
    SaveMemo(engine.memo, app, HitRecord(engine.hits, hit), GetWindowText(app.windows.memoEdit), modified);
    if (modified && engine.memo.historyId != 0) app.undoable.push_back({engine.memo.historyId, false, {}});
}

}  // namespace karuno::ui
