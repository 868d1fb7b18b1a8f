#pragma once
// A find box: a one-line text box and the check boxes of its options in a
// row, children of a window. The box only holds what is typed; its owner
// reacts to the box's notifications (EN_CHANGE of the text box, BN_CLICKED
// of an option, both as WM_COMMAND with their ids) and to its keys.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "search/whole_text_search.h"

namespace karuno::ui {

struct FindOption {
    const char* caption;  // Shift-JIS
    int id;
};

// The ids of a box's options: あいまい検索, 強 (the strong fold, implying
// あいまい検索) and ローマ字 (every word of ASCII letters read as romaji).
struct FindOptionIds {
    int fuzzy;
    int strong;
    int romaji;
};

class FindBox {
public:
    // Creates the text box (`boxId`, named `name` for assistive technology)
    // and one check box per option, all hidden; Tab reaches them unless
    // `tabStops` is false.
    void Create(platform::WindowHandle parent, int boxId, const char* name, std::span<const FindOption> options,
                bool tabStops = true);
    // Lays the row out from (x, y): the text box `boxWidth` wide, then each
    // check box as wide as its caption needs in `charWidth` cells; gives the
    // x just right of the row.
    int Place(int x, int y, int boxWidth, int height, int charWidth);
    // How wide Place lays the row out for that box width.
    int RowWidth(int boxWidth, int charWidth) const;
    void Show(bool show);

    bool Owns(int id) const;
    bool HasFocus() const;
    // Gives the text box the keyboard with its whole text selected, so that
    // typing replaces it (Ctrl+F).
    void Focus() const;
    // Gives the keyboard back to the text box as it was left, caret and
    // selection untouched (after a click on an option).
    void ReturnFocus() const;
    platform::WindowHandle Box() const { return box_; }
    // What is typed, in code page 932.
    std::string Text() const;
    // Empties the text box without a notification.
    void Clear() const;
    // Takes the text and the ticks of `other`, a box with options in the
    // same order, without a notification.
    void CopyFrom(const FindBox& other) const;
    bool Checked(int optionId) const;
    // Ticks or clears an option without a notification; an option that
    // cannot be used stays clear.
    void SetChecked(int optionId, bool checked) const;
    // An option that cannot be used (ローマ字 without its dictionary):
    // shown greyed, unticked, and named with `why` for assistive technology.
    void DisableOption(int optionId, const char* why) const;

private:
    platform::WindowHandle box_;
    std::vector<platform::WindowHandle> options_;
    std::vector<int> optionIds_;
    std::vector<std::size_t> captionBytes_;
};

// What is typed into `box` as a query of the query language (blanks AND,
// "..." a phrase, A|B OR, -A NOT, FIELD:WORD, romaji:WORD), to look for
// with あいまい検索 or あいまい検索（強）as the options in `ids` are ticked,
// in `category` (-1: every category). Nothing when the text is no query
// the category can take yet (an open quote while typing); an empty box
// gives a query without terms (WholeTextQuery::query empty, no pattern).
// The romaji words are not looked up here (find_search.h).
std::optional<WholeTextQuery> TypedQuery(const FindBox& box, const FindOptionIds& ids, int category);
// Why TypedQuery gives nothing; nothing when it gives a query.
std::optional<QueryError> TypedQueryError(const FindBox& box, const FindOptionIds& ids, int category);

}  // namespace karuno::ui
