#pragma once
// The program's named resources: the toolbar bitmaps, the icon "KarWin",
// the menu "KARMENU", the condition dialogs (named by the category
// prefixes), "SEARCHALL", "INDEX", "AboutBox" and "MKINDEX".

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "collection/category_fields.h"
#include "platform/dialogs.h"
#include "platform/menus.h"

namespace karuno::resources {

// The nine toolbar bitmaps in the order the program loads them.
inline constexpr std::array<std::string_view, 9> ToolbarBitmapNames = {
    "GI_SEARCH1", "GI_SEARCH2", "GI_ALL", "GI_PREV", "GI_ESC", "GI_NEXT", "GI_OFF", "GI_ON", "WALL",
};
inline constexpr std::string_view IconName = "KarWin";
inline constexpr std::string_view MenuName = "KARMENU";
inline constexpr std::string_view MkIndexDialogName = "MKINDEX";
inline constexpr std::string_view SearchAllDialogName = "SEARCHALL";
inline constexpr std::string_view IndexDialogName = "INDEX";
inline constexpr std::string_view AboutBoxName = "AboutBox";

platform::MenuTemplate KarMenu();
platform::DialogTemplate MkIndexDialog();
// The condition dialog of category 0..5, registered under the category's
// prefix.
platform::DialogTemplate ConditionDialog(int category);
platform::DialogTemplate SearchAllDialog();
platform::DialogTemplate IndexDialog();
platform::DialogTemplate AboutBox();
// The record dialog of category 0..5 for a new record or a change, built
// when it is shown from the category's field rows.
platform::DialogTemplate RecordDialog(int category, bool newRecord);
// The label of a field line's box there: the record view's where it names
// the line alone, else the condition dialog's (映画's 年 and 国 apart), and
// for the line neither shows (探訪's line 4) a name of its own.
const char* RecordFieldLabel(const karuno::CategoryField& field);
// A record's earlier versions: a button for each (`versions`, their
// captions, newest first), the chosen one's text and the button that
// brings it back.
platform::DialogTemplate EarlierVersionsDialog(const std::string& caption, const std::vector<std::string>& versions);
// The sort dialog of category 0..5, built when it is shown.
platform::DialogTemplate SortDialog(int category);
platform::DialogTemplate MemoChoiceDialog();

// Puts every resource above into the windowing layer's registry. Needs a
// live WindowSystem; false when an embedded picture cannot be read.
bool RegisterProgramResources();

}  // namespace karuno::resources
