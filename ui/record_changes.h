#pragma once
// What the window does after this run changed a record: the counts, the
// list and the record view show it at once, in place; 元に戻す takes back
// the last record or memo change of the run; a record's earlier versions
// from the history, to read and to bring back.

#include <optional>

#include "collection/categories.h"
#include "ui/application.h"

namespace karuno::ui {

// The record the 記録 commands act on: the one shown in record mode, the
// row selected in the list; nothing on the title screen or past the list.
std::optional<RecordRef> RecordAtHand(const Application& app);

// Record `ref` of the open category was written: the window shows it in
// place (RefreshInPlace, ui/refresh_in_place.h). With `select` the list
// selects the record (and, in record mode, shows it), a list of search
// hits that does not hold it giving way to the whole category.
void ShowRecordChange(Application& app, RecordRef ref, bool select);

// Keeps a record change for 元に戻す: its history entries and the text it wrote.
void KeepUndoableRecordChange(Application& app, const std::vector<std::uint64_t>& historyIds,
                              const std::string& written);

// 元に戻す (CmdUndo outside a text box): puts back what the last memo or
// record change of this run replaced; the memo being typed is stored
// first, and is that change. Undoing is a change kept in the history too.
void UndoLastChange(Application& app);

// 以前の版 (CmdEarlierVersions): the earlier versions the history keeps of
// the record at hand, newest first, each to read; この版に戻す brings the
// chosen one back (a change 元に戻す takes back in turn).
void ShowEarlierVersions(Application& app);

}  // namespace karuno::ui
