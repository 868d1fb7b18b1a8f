// The record dialog of 記録 (新規 and 修正) and the list of a record's
// earlier versions, both built from the engine's field rows when shown.
#include <cstdio>

#include "collection/category_fields.h"
#include "collection/record_fields.h"
#include "platform/messages.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"

namespace karuno::resources {

namespace {

using namespace platform;

// Neither WS_VISIBLE nor WS_SYSMENU is set here, unlike the sort dialog's style.
constexpr unsigned DialogStyle = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
constexpr unsigned LabelStyle = SS_LEFT | WS_GROUP;
constexpr unsigned TextBoxStyle = ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr int StaticId = -1;
constexpr int DialogWidth = 300;
constexpr int LabelX = 8;
constexpr int LabelWidth = 36;
constexpr int BoxX = 46;
// 300 - 46 - 8 = 246, so a box ends at 292 and leaves the same margin on the right as LabelX does
// on the left.
constexpr int BoxWidth = DialogWidth - BoxX - 8;
constexpr int LineHeight = 11;
constexpr int RowStep = 13;
// The genre boxes: five a row.
constexpr int GenreColumns = 5;
constexpr int GenreWidth = 46;
// With five columns the last check box starts at 46 + 4 * 49 = 242 and ends at 288, still inside
// the text boxes' right edge at 292. A wider step or a sixth column needs a wider dialog.
constexpr int GenreStep = 49;
constexpr int GenreRowStep = 11;
constexpr int CommentHeight = 60;

constexpr const char* OkCaption = "OK";
constexpr const char* CancelCaption = "\x92\x86\x8E~";                    // 中止
// The second byte of 予 in Shift_JIS is 0x5C, the ASCII backslash, so it is written as an escape; a
// bare backslash would begin an escape of its own.
constexpr const char* SpareLabel = "\x97\x5C\x94\xF5\x81\x46";           // 予備：
constexpr const char* OthersLabel = "\x82\xBB\x82\xCC\x91\xBC\x81\x46";  // その他：
constexpr const char* CommentLabel = "\x83R\x83\x81\x83\x93\x83g\x81\x46";  // コメント：

void Add(DialogTemplate& dialog, DialogControl control) { dialog.controls.push_back(std::move(control)); }

// `format` with the category's name in it, without the blank between its
// two characters ("映画").
std::string Caption(const char* format, int category) {
    std::string name = Categories[category].displayName;
    // The blank is the two-byte full-width space, hence the 2 in erase. Only the first one is
    // taken out, and a name without one stays as it is.
    if (const std::size_t blank = name.find("\x81\x40"); blank != std::string::npos) name.erase(blank, 2);
    char caption[96];
    // `format` must hold exactly one %s. A caption longer than 95 bytes is cut off, not overrun.
    std::snprintf(caption, sizeof caption, format, name.c_str());
    return caption;
}

}  // namespace

const char* RecordFieldLabel(const CategoryField& field) {
    // A label that joins the next line stands for more than this one, so it is passed over here.
    if (field.recordLabel != nullptr && !field.recordJoinsNext) return field.recordLabel;
    if (field.dialogLabel != nullptr) return field.dialogLabel;
    return SpareLabel;
}

// Lays the controls out from top to bottom, with `y` as the top of the next free line, so the
// height follows from the category's rows. `newRecord` changes only the caption: the boxes start
// empty either way, and a record's values have to be put in through the control ids.
platform::DialogTemplate RecordDialog(int category, bool newRecord) {
    DialogTemplate dialog;
    // 新しいレコード（映画） / レコードの修正（映画）
    dialog.caption = Caption(newRecord ? "\x90V\x82\xB5\x82\xA2\x83\x8C\x83R\x81[\x83h\x81i%s\x81j"
                                       : "\x83\x8C\x83R\x81[\x83h\x82\xCC\x8F\x43\x90\xB3\x81i%s\x81j",
                             category);
    dialog.style = DialogStyle;
    dialog.width = DialogWidth;
    Add(dialog, {"BUTTON", OkCaption, IDOK, 8, 2, 42, 14, BS_PUSHBUTTON | WS_TABSTOP});
    Add(dialog, {"BUTTON", CancelCaption, IDCANCEL, 58, 2, 42, 14, BS_PUSHBUTTON | WS_TABSTOP});
    int y = 22;
    const int genreLine = GenreFieldLine(category);
    for (const CategoryField& field : CategoryFields(category)) {
        // This ends the loop instead of skipping one row, so the memo row has to come after the
        // field lines in CategoryFields.
        if (field.slot >= Categories[category].fieldCount) break;  // the memo row
        Add(dialog, {"STATIC", RecordFieldLabel(field), StaticId, LabelX, y + 1, LabelWidth, LineHeight, LabelStyle});
        // The genre line gets no box with the id RecordFieldBaseId + slot; its value is spread
        // over the check boxes and the box RecordGenreOthersId.
        if (field.slot != genreLine) {
            const unsigned style = field.yearField ? TextBoxStyle | ES_NUMBER : TextBoxStyle;
            Add(dialog, {"EDIT", "", RecordFieldBaseId + field.slot, BoxX, y, BoxWidth, LineHeight, style});
            y += RowStep;
            continue;
        }
        const auto words = static_cast<int>(field.words.size());
        for (int word = 0; word < words; ++word) {
            const int column = word % GenreColumns;
            const int row = word / GenreColumns;
            // The word's position in field.words is its id's offset, so whoever reads the boxes
            // must use the same order. From 100 words on, the ids would run into RecordCommentId.
            Add(dialog, {"BUTTON", field.words[static_cast<std::size_t>(word)].caption, RecordGenreBaseId + word,
                         BoxX + column * GenreStep, y + 1 + row * GenreRowStep, GenreWidth, 10,
                         BS_AUTOCHECKBOX | WS_TABSTOP | (word == 0 ? WS_GROUP : 0u)});
        }
        // Rounds up to whole rows: 12 words give (12 + 4) / 5 = 3 rows, 33 units and 2 of gap.
        y += ((words + GenreColumns - 1) / GenreColumns) * GenreRowStep + 2;
        // The line's pieces that are none of the words.
        Add(dialog, {"STATIC", OthersLabel, StaticId, BoxX, y + 1, LabelWidth, LineHeight, LabelStyle});
        Add(dialog, {"EDIT", "", RecordGenreOthersId, BoxX + LabelWidth, y, BoxWidth - LabelWidth, LineHeight,
                     TextBoxStyle | WS_GROUP});
        y += RowStep;
    }
    Add(dialog, {"STATIC", CommentLabel, StaticId, LabelX, y + 1, LabelWidth, LineHeight, LabelStyle});
    // The comment box goes below its label, not beside it, and takes the full width.
    y += RowStep - 2;
    Add(dialog, {"EDIT", "", RecordCommentId, LabelX, y, DialogWidth - 2 * LabelX, CommentHeight,
                 ES_LEFT | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP});
    dialog.height = y + CommentHeight + 6;
    return dialog;
}

// The version buttons' ids follow the order of `versions`, so a chosen id less VersionBaseId is
// the index into that list. With an empty list only the two push buttons and the empty text box
// remain.
platform::DialogTemplate EarlierVersionsDialog(const std::string& caption, const std::vector<std::string>& versions) {
    DialogTemplate dialog;
    dialog.caption = caption;
    dialog.style = DialogStyle;
    dialog.width = DialogWidth;
    // この版に戻す, 閉じる
    Add(dialog, {"BUTTON", "\x82\xB1\x82\xCC\x94\xC5\x82\xC9\x96\xDF\x82\xB7", RestoreVersionId, 8, 2, 64, 14,
                 BS_PUSHBUTTON | WS_TABSTOP});
    Add(dialog, {"BUTTON", "\x95\xC2\x82\xB6\x82\xE9", IDCANCEL, 80, 2, 42, 14, BS_PUSHBUTTON | WS_TABSTOP});
    int y = 22;
    for (std::size_t i = 0; i < versions.size(); ++i) {
        // WS_GROUP on the first button alone makes all versions one radio group, in which choosing
        // one clears the others; the text box's WS_GROUP ends it.
        Add(dialog, {"BUTTON", versions[i], VersionBaseId + static_cast<int>(i), LabelX, y, DialogWidth - 2 * LabelX,
                     10, BS_AUTORADIOBUTTON | WS_TABSTOP | (i == 0 ? WS_GROUP : 0u)});
        y += GenreRowStep;
    }
    y += 2;
    Add(dialog, {"EDIT", "", VersionTextId, LabelX, y, DialogWidth - 2 * LabelX, 120,
                 ES_LEFT | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP});
    // The text box's 120 and a margin of 6. Three versions put the box at 22 + 33 + 2 = 57 and
    // make the height 183; nothing here limits the height for a long list.
    dialog.height = y + 126;
    return dialog;
}

}  // namespace karuno::resources
