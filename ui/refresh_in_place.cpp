#include "ui/refresh_in_place.h"

#include <algorithm>
#include <cstdio>

#include "browse/browse_list.h"
#include "browse/searches.h"
#include "collection/empty_slots.h"
#include "collection/sync_conflicts.h"
#include "ui/find_search.h"
#include "ui/list_order.h"
#include "ui/list_scroll.h"
#include "ui/record_view.h"
#include "ui/title_find.h"

namespace karuno::ui {

using namespace platform;

namespace {

// 同期ソフトの衝突コピーが %d 件あります (下のボタンか krn conflicts --merge で取り込めます)
constexpr const char* ConflictNote =
    "\x93\xAF\x8A\xFA\x83\x5C\x83t\x83g\x82\xCC\x8F\xD5\x93\xCB\x83R\x83s\x81[\x82\xAA %d \x8C\x8F\x82\xA0\x82\xE8"
    "\x82\xDC\x82\xB7 (\x89\xBA\x82\xCC\x83{\x83^\x83\x93\x82\xA9 krn conflicts --merge \x82\xC5\x8E\xE6\x82\xE8\x8D\x9E"
    "\x82\xDF\x82\xDC\x82\xB7)";

// The searches that fill the list again report what goes wrong, but paint
// nothing as they go: the window is painted once, with the list in place.
class QuietInterface final : public UserInterface {
public:
    explicit QuietInterface(UserInterface& ui) : ui_(ui) {}
    MessageAnswer ShowMessageBox(std::string_view text, std::string_view caption, MessageIcon icon,
                                 MessageButtons buttons, MessageOwner owner) override {
        return ui_.ShowMessageBox(text, caption, icon, buttons, owner);
    }
    void RepaintStatusLine() override {}
    void RepaintMainWindow(bool) override {}
    void ShowWaitCursor() override {}
    void NoteProblem(std::string_view problem) override { ui_.NoteProblem(problem); }

private:
    UserInterface& ui_;
};

// Fills the engine's list again by what filled it, in the current category.
void Refill(Engine& engine, UserInterface& ui, const ListQuery& query, bool newestFirst) {
    switch (query.kind) {
    case ListQuery::Kind::None:
        if (newestFirst)
            BrowseNewestFirst(engine);
        else
            BrowseOldestFirst(engine);
        break;
    case ListQuery::Kind::WholeText:
        RunWholeTextQuery(engine, ui, query.wholeText);
        break;
    case ListQuery::Kind::Condition:
        engine.conditions = query.conditions;
        RunConditionSearch(engine, ui);
        break;
    }
}

// The 1-based hit of `record` in the list, 0 when it is not there.
int HitOf(const HitList& hits, RecordRef record) {
    for (int i = 0; i < hits.hitCount; ++i)
        if (hits.fileNumbers[i] == record.fileNumber && hits.slotNumbers[i] == record.slot) return i + 1;
    return 0;
}

// Where the list filled again shows the user's record: the same record
// selected (or the row where it was, when it has gone), as far below the
// list's first row as before where the list lets it.
struct ListPlace {
    bool hadRecord = false;
    RecordRef record;
    int at = 0;           // the hit selected or shown
    int rowOnScreen = 0;  // hits between the list's first row and it
};

ListPlace PlaceOf(const HitList& hits, const ViewState& view) {
    const int at = view.viewMode == ViewMode::RecordMode ? view.currentHit : view.selectedRow;
    const bool hadRecord = at >= 1 && at <= hits.hitCount && hits.slotNumbers[at - 1] != NoRecord &&
                           hits.fileNumbers[at - 1] != NoRecord;
    return {hadRecord, hadRecord ? HitRecord(hits, at) : RecordRef{}, at, view.selectedRow - view.topRow};
}

// Puts the selection back; false when the record is no longer in the list.
bool PutBack(const ListPlace& place, const HitList& hits, ViewState& view, int visibleRows) {
    int hit = place.hadRecord ? HitOf(hits, place.record) : 0;
    const bool found = hit != 0;
    if (!found) hit = std::clamp<int>(place.at, 1, std::max<int>(view.shownCount, 1));
    view.selectedRow = static_cast<std::int16_t>(hit);
    view.currentHit = static_cast<std::uint16_t>(hit);
    const int lastTop = std::max(0, view.shownCount - visibleRows);
    view.topRow = static_cast<std::int16_t>(std::clamp(hit - place.rowOnScreen, 0, lastTop));
    return found;
}

// The list the find box's Esc brings back, filled again too.
void RefillSaved(Engine& engine, UserInterface& ui, SavedList& saved, int visibleRows) {
    const HitList shownHits = engine.hits;
    const ViewState shownView = engine.view;
    const ListQuery shownQuery = engine.listQuery;
    const ListPlace place = PlaceOf(saved.hits, saved.view);
    Refill(engine, ui, saved.query, saved.hits.listedNewestFirst);
    saved.hits = engine.hits;
    saved.view.shownCount = engine.view.shownCount;
    saved.view.totalCount = engine.view.totalCount;
    PutBack(place, saved.hits, saved.view, visibleRows);
    engine.hits = shownHits;
    engine.view = shownView;
    engine.listQuery = shownQuery;
}

void ReadCounts(Application& app) {
    Collection& collection = app.engine.collection;
    Collection now;
    now.dataDir = collection.dataDir;
    ScanCollection(now);
    CountRecords(now);
    collection = std::move(now);
    // The lists are filled from the files there now: the hit list takes
    // them all.
    AllocateHitList(app.engine.hits, collection.maxRecords);
    if (app.listFind.active)
        app.listFind.listing = std::make_shared<const CollectionListing>(collection.listing);
    RefreshTitleFind(app);
    NoteConflictCopies(app);
}

// A search of the list's box that went over the files before they changed
// is asked for again over the files there now (its number replaces the
// older one's): what it found in the old files is never shown.
void ReissueListFind(Application& app) {
    ListFind& find = app.listFind;
    if (!find.active || (find.search.request == 0 && find.search.counting == 0)) return;
    const Engine& engine = app.engine;
    StartFindSearch(find.search,
                    FindRequest{engine.collection, find.listing, engine.curCategory, find.search.requested, true});
}

}  // namespace

void NoteConflictCopies(Application& app) {
    const std::size_t copies = FindConflictCopies(app.engine.collection.dataDir).size();
    app.conflictNote.clear();
    if (copies == 0) return;
    char note[160];
    std::snprintf(note, sizeof note, ConflictNote, static_cast<int>(copies));
    app.conflictNote = note;
}

void RefreshInPlace(Application& app) {
    Engine& engine = app.engine;
    ViewState& view = engine.view;
    const ViewMode mode = view.viewMode;
    const ListPlace place = PlaceOf(engine.hits, view);
    const bool newestFirst = engine.hits.listedNewestFirst;
    const bool typing = mode == ViewMode::RecordMode && SendMessage(app.windows.memoEdit, EM_GETMODIFY) != 0;

    CloseDataFile(engine.openData);  // read again at the next row or record
    ReadCounts(app);
    if (mode == ViewMode::TitleMode) {
        app.FullRepaint();
        return;
    }
    LoadMemoMap(engine.memo, engine.collection, engine.curCategory);
    QuietInterface quiet(app);
    if (app.listFind.active) RefillSaved(engine, quiet, app.listFind.before, app.VisibleRows());
    ReissueListFind(app);
    const ViewState before = view;
    Refill(engine, quiet, engine.listQuery, newestFirst);
    view.viewMode = mode;
    view.selectedRow = before.selectedRow;
    view.currentHit = before.currentHit;
    // The user's order of the category, as after any fill.
    KeepListOrder(app);

    if (!PutBack(place, engine.hits, view, app.VisibleRows()) && mode == ViewMode::RecordMode) {
        // The record has left the list: what was typed is stored for it
        // all the same, and the list is shown where the record was.
        if (typing) {
            SaveMemo(engine.memo, app, place.record, GetWindowText(app.windows.memoEdit), true);
            if (engine.memo.historyId != 0) app.undoable.push_back({engine.memo.historyId, false, {}});
        }
        view.viewMode = ViewMode::ResultMode;
    }
    ApplyListScrollRange(app);
    if (view.viewMode == ViewMode::RecordMode)
        ShowRecordAgain(app);
    else
        app.FullRepaint();
}

}  // namespace karuno::ui
