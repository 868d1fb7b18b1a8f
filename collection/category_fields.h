#pragma once
// The fields of each category's records, one row per field line and a last
// row for the memo: every name a field goes by (its label in the record
// view, in the condition dialog and in the INDEX dialog, its ASCII key),
// the control the condition dialog offers for it with the words of its
// boxes, and whether it holds the year key. The record view, the condition
// dialogs, the INDEX dialog and krn all read these rows. Texts are
// Shift-JIS bytes.

#include <span>
#include <string_view>

#include "collection/categories.h"

namespace karuno {

// A word of a genre list: what is stored in the slot, and the box's caption.
struct GenreWord {
    const char* stored;
    const char* caption;
};

enum class FieldControl {
    None,          // the condition dialog has no control for the field
    TextBox,       // one text box, folded into the slot
    CheckBoxes,    // check boxes, the ticked words joined
    RadioButtons,  // one group of radio buttons: at most one word
};

struct CategoryField {
    // The field line (0-based), which is also its condition slot; the memo
    // row has the slot after the field lines (the category's fieldCount).
    int slot;
    // The record view's label ("題名："); nullptr for a line the view shows
    // under another row's label or not at all.
    const char* recordLabel;
    // The record view shows this line and the next one under recordLabel,
    // joined by "／" (映画's "年国：" over its year and country lines).
    bool recordJoinsNext;
    // The condition dialog's label ("年　："); it differs from the record
    // label where the dialog names a field its own way (製作 for 制作).
    // nullptr when the dialog has no control for the field.
    const char* dialogLabel;
    FieldControl control;
    std::span<const GenreWord> words;  // the group's words in box order; empty for a text box
    // The caption of the field's box in the INDEX dialog ("題名", "ｽﾀｯﾌ");
    // nullptr for a field without an index file.
    const char* indexCaption;
    const char* asciiKey;  // krn's name of the field in exports and queries ("title")
    bool yearField;        // the line holding the year key that orders hits
};

// The rows of `category` in slot order, the memo last; empty for a
// category outside 0..5.
std::span<const CategoryField> CategoryFields(int category);

// The row of `slot`; nullptr for a slot outside the category.
const CategoryField* FieldOfSlot(int category, int slot);

// The words of the category's 分類 boxes, in box order (探訪: its kinds).
std::span<const GenreWord> GenreWords(int category);
// The words of 探訪's 場所 buttons, in button order.
std::span<const GenreWord> PrefectureWords();

}  // namespace karuno
