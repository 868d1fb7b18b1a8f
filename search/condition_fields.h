#pragma once
// What the condition dialogs ask for, as data: for every category the slot
// each control fills, its label and control id, and the word tables behind
// the genre check boxes (stored word and box caption differ in places).
// All texts are Shift-JIS bytes.

#include <span>
#include <string>
#include <vector>

#include "collection/categories.h"

namespace karuno {

// A word of a genre list: what is stored in the slot, and the box's caption.
struct GenreWord {
    const char* stored;
    const char* caption;
};

enum class FieldControl {
    TextBox,       // one text box, folded into the slot
    CheckBoxes,    // check boxes, the ticked words joined
    RadioButtons,  // one group of radio buttons: at most one word
};

// Where the controls stand and which ids they have is the dialog
// templates' affair (resources/condition_layouts.h).
struct ConditionField {
    int slot;                        // condition slot the control fills
    const char* label;               // static text left of the control ("題名：")
    FieldControl control;
    std::span<const GenreWord> words;  // the group's words in box order; empty for a text box
};

struct ConditionDialogInfo {
    const char* templateName;  // the category's prefix
    const char* caption;       // "条件設定（映画）"
    std::span<const ConditionField> fields;  // in slot order
};

inline constexpr int MaxJoinedWords = 5;

const ConditionDialogInfo& ConditionDialogFor(int category);

// The word tables, in box order.
std::span<const GenreWord> GenreWords(int category);  // 探訪: its kinds
std::span<const GenreWord> VisitKindWords();
std::span<const GenreWord> PrefectureWords();

// The words of the ticked boxes (ticked[i] for box i of `words`) joined with
// "," in box order, at most five, then folded: the text of the group's slot.
std::string JoinTickedWords(std::span<const GenreWord> words, const std::vector<bool>& ticked);

}  // namespace karuno
