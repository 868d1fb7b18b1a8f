#pragma once
// Where the controls of the six condition dialogs and of "SEARCHALL" stand:
// control ids, positions and sizes in dialog units. What each control
// means (its slot, label and words) is the engine's, in
// collection/category_fields.h; these tables only place it.

#include <span>

namespace karuno::resources {

// Ids shared by the seven dialogs.
inline constexpr int SearchButtonId = 1;  // "検索"
inline constexpr int CancelButtonId = 2;  // "中止"
inline constexpr int PatternBoxId = 101;  // SEARCHALL's text box
inline constexpr int FuzzyBoxId = 120;    // SEARCHALL's "あいまい検索"

// Boxes of a genre grid standing in one row: ids first, first + 1, ...
// from x on, `width` wide, `step` apart.
struct BoxRun {
    int firstId;
    int count;
    int x;
    int y;
    int width;
    int step;
};

// The controls of one condition slot: its label at (8, labelY), and either
// a text box or a grid of genre boxes.
struct SlotLayout {
    int labelY;
    int controlId;  // the text box, or the group's first box
    // A text box at (boxX, boxY), boxWidth x 11; unused for a grid.
    int boxX;
    int boxY;
    int boxWidth;
    std::span<const BoxRun> grid;  // empty for a text box
};

struct ConditionLayout {
    int width;
    int height;
    std::span<const SlotLayout> places;  // one for each field with a control, in slot order
};

// The layout of category 0..5's condition dialog.
const ConditionLayout& ConditionLayoutFor(int category);
// The layout of `slot` in category's dialog; null for a slot without a
// control (探訪's slot 4, the slots above the memo).
const SlotLayout* SlotLayoutFor(int category, int slot);

}  // namespace karuno::resources
