#include "ui/record_view.h"

#include "resources/resource_ids.h"
#include "views/record_text.h"

namespace karuno::ui {

using namespace platform;

bool HitIsRecord(const Application& app, int hit) {
    const HitList& hits = app.engine.hits;
    if (hit < 1 || static_cast<std::size_t>(hit) > HitCapacity(hits)) return false;
    return hits.slotNumbers[hit - 1] != NoRecord && hits.fileNumbers[hit - 1] != NoRecord;
}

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

    const int file = engine.hits.fileNumbers[hit - 1];
    const int slot = engine.hits.slotNumbers[hit - 1];
    const int category = view.curCategory;
    OpenDataFile(engine.openData, engine.collection, category, file);
    LoadMemoBlock(engine.memo, file);

    SetWindowText(app.windows.memoEdit, MemoEntry(engine.memo, slot));
    // A record whose data file has gone shows as an empty text.
    std::string text;
    if (SeekRecordText(engine.openData, slot))
        text = ComposeRecordText(category, engine.openData.dataStream, RecordBufferSize);
    SetWindowText(app.windows.recordEdit, text);
    app.FullRepaint();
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

void SaveShownMemo(Application& app) {
    Engine& engine = app.engine;
    const int hit = engine.view.currentHit;
    if (!HitIsRecord(app, hit)) return;
    const bool modified = SendMessage(app.windows.memoEdit, EM_GETMODIFY) != 0;
    if (!modified) return;
    SaveMemo(engine.memo, app, engine.hits.slotNumbers[hit - 1], GetWindowText(app.windows.memoEdit), modified);
}

}  // namespace karuno::ui
