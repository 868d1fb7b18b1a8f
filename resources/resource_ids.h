#pragma once
// The numbers that the resource tables and the window procedures share:
// command ids (menu, toolbar, category buttons, the list) and the ids of
// the child windows and dialog controls.

namespace karuno::resources {

// Commands of the main window.
inline constexpr int CmdBack = 4;
inline constexpr int CmdIndex = 5;
inline constexpr int CmdCategory = 31;  // 31..36, one per category
inline constexpr int CmdOpenRecord = 47;
inline constexpr int CmdCopy = 101;
inline constexpr int CmdHelp = 102;
inline constexpr int CmdAbout = 103;
inline constexpr int CmdPrev = 202;
inline constexpr int CmdNext = 203;
inline constexpr int CmdSearch = 204;
inline constexpr int CmdToggleOrder = 205;
inline constexpr int CmdNewestFirst = 210;
inline constexpr int CmdOldestFirst = 211;
inline constexpr int CmdSearchAll = 212;
inline constexpr int CmdSortList = 213;
inline constexpr int CmdStats = 214;
// The title screen's button that merges the conflict copies of syncing tools.
inline constexpr int CmdMergeConflicts = 240;
// The 記録 menu: a new record, the record shown or selected changed, its
// earlier versions, and 元に戻す (also Ctrl+Z outside a text box).
inline constexpr int CmdNewRecord = 215;
inline constexpr int CmdEditRecord = 216;
inline constexpr int CmdEarlierVersions = 217;
inline constexpr int CmdUndo = 232;  // past the find boxes' ids (ui/find_state.h)

// Child windows of the main window.
inline constexpr int BoxListId = 47;
inline constexpr int RecordEditId = 0;
inline constexpr int MemoEditId = 201;

// The About box's line that names the collection folder.
inline constexpr int AboutFolderId = 300;

// The sort dialog: the list's own order, the field lines (base + line) and
// the reverse order.
inline constexpr int SortOriginalId = 400;
inline constexpr int SortFieldBaseId = 401;
inline constexpr int SortDescendingId = 399;

// The dialog "メモの衝突": the record, its two memos, and the choices.
inline constexpr int MemoChoiceRecordId = 410;
inline constexpr int MemoChoiceOursId = 411;
inline constexpr int MemoChoiceTheirsId = 412;
inline constexpr int MemoChoiceKeepId = 413;
inline constexpr int MemoChoiceTakeId = 414;
// The record dialog: a text box for each field line (base + line), a
// check box for each genre word (base + word), the box of the genre line's
// other words, and the comment.
inline constexpr int RecordFieldBaseId = 500;
inline constexpr int RecordGenreBaseId = 600;
inline constexpr int RecordGenreOthersId = 590;
inline constexpr int RecordCommentId = 700;

// The earlier versions of a record: a button for each version (base +
// position in the list), the chosen version's text, and the button that
// brings it back.
inline constexpr int VersionBaseId = 800;
inline constexpr int VersionTextId = 790;
inline constexpr int RestoreVersionId = 791;

// The MKINDEX dialog: its progress text and its stop button.
inline constexpr int ProgressTextId = 200;
inline constexpr int StopButtonId = 2;

}  // namespace karuno::resources
