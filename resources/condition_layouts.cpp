// The tables of resources/condition_layouts.h, in dialog units.
#include "resources/condition_layouts.h"

#include "collection/category_fields.h"

namespace karuno::resources {

namespace {

constexpr int BoxX = 32;  // every text box and the first box of every grid row

// 映画: 8 boxes of 30 a row; the last row 144, then 145..149 from x 92.
constexpr BoxRun EigaGrid[] = {
    {120, 8, BoxX, 40, 30, 30}, {128, 8, BoxX, 51, 30, 30}, {136, 8, BoxX, 62, 30, 30},
    {144, 1, BoxX, 73, 30, 30}, {145, 5, 92, 73, 30, 30},
};

// 音楽: 6 boxes of 40 a row; the last row holds 144..146.
constexpr BoxRun MusicGrid[] = {
    {120, 6, BoxX, 40, 40, 40}, {126, 6, BoxX, 51, 40, 40}, {132, 6, BoxX, 62, 40, 40},
    {138, 6, BoxX, 73, 40, 40}, {144, 3, BoxX, 84, 40, 40},
};

// 書籍: 8 boxes of 30 a row, with 149 and 160 40 wide.
constexpr BoxRun BookGrid[] = {
    {120, 8, BoxX, 40, 30, 30}, {128, 8, BoxX, 51, 30, 30}, {136, 8, BoxX, 62, 30, 30},
    {144, 5, BoxX, 73, 30, 30}, {149, 1, 182, 73, 40, 30}, {150, 1, 242, 73, 30, 30},
    {151, 8, BoxX, 84, 30, 30}, {159, 1, BoxX, 95, 30, 30}, {160, 1, 62, 95, 40, 30},
};

// 探訪's kinds: one row of 8.
constexpr BoxRun VisitKindGrid[] = {
    {120, 8, BoxX, 29, 30, 30},
};

// 探訪's places: 8 buttons of 30 a row; 北海道 (140), 神奈川 (153), 和歌山
// (170) and 鹿児島 (185) are 40 wide and take the room of two in their rows.
constexpr BoxRun PlaceGrid[] = {
    {140, 1, BoxX, 40, 40, 30}, {141, 6, 92, 40, 30, 30},
    {147, 6, BoxX, 51, 30, 30}, {153, 1, 212, 51, 40, 30},
    {154, 8, BoxX, 62, 30, 30},
    {162, 8, BoxX, 73, 30, 30},
    {170, 1, BoxX, 84, 40, 30}, {171, 6, 92, 84, 30, 30},
    {177, 8, BoxX, 95, 30, 30},
    {185, 1, BoxX, 106, 40, 30}, {186, 2, 92, 106, 30, 30},
};

// 料理: 8 boxes of 30 a row; the row at y 51 holds 136..142, the one at
// y 62 143..147.
constexpr BoxRun CookGrid[] = {
    {120, 8, BoxX, 29, 30, 30}, {128, 8, BoxX, 40, 30, 30}, {136, 7, BoxX, 51, 30, 30},
    {143, 5, BoxX, 62, 30, 30},
};

// 雑学: 6 boxes of 40 a row; the last row 132, 133, then 134 and 135 from
// x 152.
constexpr BoxRun ZatuGrid[] = {
    {120, 6, BoxX, 29, 40, 40}, {126, 6, BoxX, 40, 40, 40}, {132, 2, BoxX, 51, 40, 40},
    {134, 2, 152, 51, 40, 40},
};

constexpr SlotLayout TextBox(int labelY, int id, int boxY, int width) { return {labelY, id, BoxX, boxY, width, {}}; }

constexpr SlotLayout Grid(int labelY, std::span<const BoxRun> grid) {
    return {labelY, grid.front().firstId, 0, 0, 0, grid};
}

// The places of each category stand in the order of its fields that have a
// control (collection/category_fields.h).

constexpr SlotLayout EigaSlots[] = {
    TextBox(19, 101, 18, 232),  TextBox(30, 102, 29, 232),  Grid(41, EigaGrid),
    TextBox(85, 104, 84, 232),  TextBox(96, 105, 95, 232),  TextBox(107, 106, 106, 232),
    TextBox(118, 107, 117, 44), TextBox(129, 108, 128, 232), TextBox(140, 109, 139, 32),
    TextBox(151, 110, 150, 232), TextBox(162, 111, 161, 232), TextBox(173, 112, 172, 232),
    TextBox(184, 113, 183, 116), TextBox(196, 114, 194, 232),
};

constexpr SlotLayout MusicSlots[] = {
    TextBox(19, 101, 18, 232), TextBox(30, 102, 29, 232),  Grid(41, MusicGrid),
    TextBox(95, 104, 95, 44),  TextBox(106, 105, 106, 116), TextBox(118, 106, 117, 232),
};

constexpr SlotLayout BookSlots[] = {
    TextBox(19, 101, 18, 232),  TextBox(30, 102, 29, 232),  Grid(41, BookGrid),
    TextBox(107, 104, 106, 232), TextBox(118, 105, 117, 232), TextBox(129, 106, 128, 28),
    TextBox(140, 107, 139, 40),  TextBox(151, 108, 150, 232), TextBox(162, 109, 161, 116),
    TextBox(173, 110, 172, 232),
};

// Field line 4 of a 探訪 record has no control and no place.
constexpr SlotLayout VisitSlots[] = {
    TextBox(19, 101, 18, 232),  Grid(30, VisitKindGrid),    Grid(41, PlaceGrid),
    TextBox(118, 104, 117, 48), TextBox(129, 105, 128, 232), TextBox(140, 106, 139, 232),
    TextBox(151, 107, 150, 232), TextBox(162, 108, 161, 116), TextBox(173, 109, 172, 232),
};

constexpr SlotLayout CookSlots[] = {
    TextBox(19, 101, 18, 232), Grid(30, CookGrid), TextBox(74, 103, 73, 116),
    TextBox(86, 104, 85, 232),
};

constexpr SlotLayout ZatuSlots[] = {
    TextBox(19, 101, 18, 232), Grid(30, ZatuGrid), TextBox(63, 103, 62, 116),
    TextBox(74, 104, 73, 232),
};

constexpr ConditionLayout Layouts[CategoryTotal] = {
    {272, 208, EigaSlots}, {268, 130, MusicSlots}, {272, 187, BookSlots},
    {272, 187, VisitSlots}, {272, 98, CookSlots},  {268, 85, ZatuSlots},
};

}  // namespace

const ConditionLayout& ConditionLayoutFor(int category) { return Layouts[category]; }

const SlotLayout* SlotLayoutFor(int category, int slot) {
    std::size_t place = 0;
    for (const CategoryField& field : CategoryFields(category)) {
        if (field.control == FieldControl::None) continue;
        if (field.slot == slot) return place < Layouts[category].places.size() ? &Layouts[category].places[place] : nullptr;
        ++place;
    }
    return nullptr;
}

}  // namespace karuno::resources
