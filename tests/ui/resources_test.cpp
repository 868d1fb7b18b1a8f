// The program's resources as the windows load them.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"
#include "search/condition_fields.h"
#include "tests/support/sjis.h"

namespace karuno::testing {
namespace {

using namespace platform;
namespace ids = resources;
using karuno::testing::Sjis;
using karuno::testing::Utf8;

// Covers loading only: every bitmap is fetched by name and measured, while the icon and the menu
// merely have to be found. What the menu holds is compared in the next test.
TEST(ResourcesTest, ToolbarBitmapsLoadAtTheirSizes) {
    WindowSystem windowSystem;
    // The resources have to be registered before the loads by name below. ASSERT ends the test
    // here if that fails, instead of reporting every name as missing.
    ASSERT_TRUE(resources::RegisterProgramResources());
    struct Expected {
        const char* name;
        int width, height;
    };
    const Expected expected[] = {
        {"GI_SEARCH1", 60, 28}, {"GI_SEARCH2", 60, 28}, {"GI_ALL", 60, 28}, {"GI_PREV", 60, 28}, {"GI_ESC", 60, 28},
        {"GI_NEXT", 60, 28},    {"GI_OFF", 64, 32},     {"GI_ON", 64, 32},  {"WALL", 32, 32},
    };
    for (const Expected& e : expected) {
        // All the names share the same assertion lines, so the trace is what tells which bitmap a
        // failure belongs to.
        SCOPED_TRACE(e.name);
        const BitmapHandle bitmap = LoadBitmap(e.name);
        // A null handle has no size to ask for, so this stops the test rather than going on to
        // GetObject.
        ASSERT_TRUE(bitmap);
        BitmapInfo info;
        ASSERT_TRUE(GetObject(bitmap, info));
        EXPECT_EQ(info.width, e.width);
        EXPECT_EQ(info.height, e.height);
        DeleteObject(bitmap);
    }
    EXPECT_TRUE(LoadIcon("KarWin"));
    EXPECT_TRUE(LoadMenu("KARMENU"));
}

TEST(ResourcesTest, MenuItemsStandAtTheirPositions) {
    // The loop below uses the menu's own positions to index `commands`, which has eight rows.
    // Asserting the size first keeps a longer menu from reading past the end of that table.
    const MenuTemplate menu = resources::KarMenu();
    ASSERT_EQ(menu.size(), 8u);
    // Popups (id 0) and their commands, top-level commands by position.
    const std::vector<std::vector<int>> commands = {
        {ids::CmdSearch, ids::CmdNewestFirst, ids::CmdOldestFirst, ids::CmdSearchAll, ids::CmdSortList, ids::CmdStats},
        {ids::CmdPrev},
        {ids::CmdNext},
        {ids::CmdBack},
        {ids::CmdCopy},
        {ids::CmdIndex},
        {ids::CmdHelp, ids::CmdAbout},
        {ids::CmdNewRecord, ids::CmdEditRecord, ids::CmdUndo, ids::CmdEarlierVersions},
    };
    for (std::size_t position = 0; position < menu.size(); ++position) {
        SCOPED_TRACE(position);
        std::vector<int> found;
        // An entry without items is a command itself and counts as a list of one: position 1 gives
        // {CmdPrev}. A popup gives the ids of its items instead, six of them at position 0.
        // Comparing whole vectors checks the order and the number of items as well as the ids.
        if (menu[position].items.empty()) found.push_back(menu[position].id);
        for (const MenuItem& item : menu[position].items) found.push_back(item.id);
        EXPECT_EQ(found, commands[position]);
    }
}

using Place = std::array<int, 4>;  // x, y, width, height in dialog units

// Gathers the four numbers into one array, so that a single EXPECT_EQ compares them together and a
// failure prints the whole rectangle.
Place PlaceOf(const DialogControl& control) { return {control.x, control.y, control.width, control.height}; }

// Returns the first control with this id, or nullptr if there is none. The pointer leads into
// `dialog.controls`, so the template must outlive it: callers keep the dialog in a named variable
// rather than passing a temporary.
const DialogControl* ControlOf(const DialogTemplate& dialog, int id) {
    for (const DialogControl& control : dialog.controls)
        if (control.id == id) return &control;
    return nullptr;
}

// The index in the result is the category number, and the dialog that searches all categories
// comes last. The tables below count on this order and address that last dialog as 6.
std::vector<DialogTemplate> SearchDialogs() {
    std::vector<DialogTemplate> dialogs;
    for (int category = 0; category < CategoryTotal; ++category) dialogs.push_back(resources::ConditionDialog(category));
    dialogs.push_back(resources::SearchAllDialog());
    return dialogs;
}

TEST(ResourcesTest, SearchDialogsHaveTheirCaptionSizeStyleAndButtons) {
    const struct {
        const char* caption;
        int width, height;
    } expected[] = {
        {"条件設定（映画）", 272, 208}, {"条件設定（音楽）", 268, 130}, {"条件設定（書籍）", 272, 187},
        {"条件設定（探訪）", 272, 187}, {"条件設定（料理）", 272, 98},  {"条件設定（雑学）", 268, 85},
        {"すべてのコメントを検索", 268, 31},
    };
    const std::vector<DialogTemplate> dialogs = SearchDialogs();
    // `expected` is indexed by the dialog's position, so it needs one row for each dialog that
    // SearchDialogs returns, in the same order.
    for (std::size_t i = 0; i < dialogs.size(); ++i) {
        const DialogTemplate& dialog = dialogs[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(dialog.caption, Sjis(expected[i].caption));
        EXPECT_EQ(dialog.width, expected[i].width);
        EXPECT_EQ(dialog.height, expected[i].height);
        // The whole style is compared, not a mask of it, so one additional bit is enough to fail.
        EXPECT_EQ(dialog.style, WS_POPUP | WS_CAPTION | DS_MODALFRAME) << "a modal frame, no system menu";
        // 1 and 2 are the Win32 values of IDOK and IDCANCEL, the ids the index dialog's buttons
        // are looked up by further down.
        const DialogControl* search = ControlOf(dialog, 1);
        const DialogControl* cancel = ControlOf(dialog, 2);
        ASSERT_NE(search, nullptr);
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(search->text, Sjis("検索"));
        EXPECT_EQ(cancel->text, Sjis("中止"));
        // The parentheses around Place{...} are needed: the preprocessor would otherwise split the
        // macro's arguments at the commas inside the braces.
        EXPECT_EQ(PlaceOf(*search), (Place{8, 2, 42, 14}));
        EXPECT_EQ(PlaceOf(*cancel), (Place{58, 2, 42, 14}));
        // BS_PUSHBUTTON is 0 in Win32, so this amounts to the tab stop being the only bit set.
        // BS_DEFPUSHBUTTON, which is 1, would make the comparison fail.
        EXPECT_EQ(search->style, BS_PUSHBUTTON | WS_TABSTOP) << "not a default button";
        EXPECT_EQ(cancel->style, BS_PUSHBUTTON | WS_TABSTOP);
        // Every control lies inside the dialog, and no two overlap: a
        // mistyped position shows here. The last column of the 40-unit
        // grids of 音楽 and 雑学 reaches 4 units past their 268-unit
        // dialogs, as tabled; their captions end well before.
        for (std::size_t a = 0; a < dialog.controls.size(); ++a) {
            const DialogControl& one = dialog.controls[a];
            SCOPED_TRACE(Utf8(one.text));
            EXPECT_GE(one.x, 0);
            // A 40-unit button at x 232 ends at 232 + 40 = 272, which is the 4 units past a width
            // of 268. In the dialogs 272 wide the exception changes nothing.
            EXPECT_LE(one.x + one.width, one.className == "BUTTON" && one.width == 40 ? 272 : dialog.width);
            EXPECT_LE(one.y + one.height, dialog.height);
            // Starting at a + 1 compares each pair once and never a control with itself.
            for (std::size_t b = a + 1; b < dialog.controls.size(); ++b) {
                const DialogControl& other = dialog.controls[b];
                // Two rectangles are apart if one ends before the other begins, across or down.
                // Touching edges count as apart because of the <=: in the 書籍 dialog the 価格 box
                // ends at 128 + 11 = 139, exactly where the 発行 box starts.
                const bool apart = one.x + one.width <= other.x || other.x + other.width <= one.x ||
                                   one.y + one.height <= other.y || other.y + other.height <= one.y;
                EXPECT_TRUE(apart) << "overlaps " << Utf8(other.text);
            }
        }
    }
}

// Labels and text boxes as tabled: a few of every dialog, the irregular
// ones among them.
TEST(ResourcesTest, LabelsAndTextBoxesStandWhereTabled) {
    const struct {
        int category;
        const char* label;
        int labelY;
        int id;  // the text box right of the label, or 0 for a genre grid
        Place box;
    } cases[] = {
        {0, "題名：", 19, 101, {32, 18, 232, 11}}, {0, "分類：", 41, 0, {}},
        {0, "年　：", 118, 107, {32, 117, 44, 11}}, {0, "時間：", 140, 109, {32, 139, 32, 11}},
        {0, "ＩＤ：", 184, 113, {32, 183, 116, 11}}, {0, "メモ：", 196, 114, {32, 194, 232, 11}},
        {1, "年月：", 95, 104, {32, 95, 44, 11}},   {1, "メモ：", 118, 106, {32, 117, 232, 11}},
        {2, "著者：", 107, 104, {32, 106, 232, 11}}, {2, "価格：", 129, 106, {32, 128, 28, 11}},
        {2, "発行：", 140, 107, {32, 139, 40, 11}}, {2, "メモ：", 173, 110, {32, 172, 232, 11}},
        {3, "分類：", 30, 0, {}},                   {3, "場所：", 41, 0, {}},
        {3, "電話：", 118, 104, {32, 117, 48, 11}}, {3, "交通：", 129, 105, {32, 128, 232, 11}},
        {3, "メモ：", 173, 109, {32, 172, 232, 11}}, {4, "ＩＤ：", 74, 103, {32, 73, 116, 11}},
        {4, "メモ：", 86, 104, {32, 85, 232, 11}},  {5, "題名：", 19, 101, {32, 18, 232, 11}},
        {5, "ＩＤ：", 63, 103, {32, 62, 116, 11}},  {5, "メモ：", 74, 104, {32, 73, 232, 11}},
        {6, "ｷｰﾜｰﾄﾞ", 19, 101, {32, 18, 232, 11}},
    };
    const std::vector<DialogTemplate> dialogs = SearchDialogs();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.category) + " " + c.label);
        const DialogTemplate& dialog = dialogs[static_cast<std::size_t>(c.category)];
        // A label is found by its text, not by an id. The literal is converted to Shift JIS first,
        // since that is how the template holds its texts.
        auto label = std::find_if(dialog.controls.begin(), dialog.controls.end(),
                                  [&](const DialogControl& control) { return control.text == Sjis(c.label); });
        ASSERT_NE(label, dialog.controls.end());
        EXPECT_EQ(label->className, "STATIC");
        // Only y varies from label to label; the column and the size are the same in every dialog.
        // The label's y is tabled apart from its box's because the two can differ by a unit or
        // two, as with 19 and 18 for 題名.
        EXPECT_EQ(PlaceOf(*label), (Place{8, c.labelY, 24, 11}));
        EXPECT_EQ(label->style, SS_LEFT | WS_GROUP) << "each label starts a group";
        // For a genre grid only the label is checked here. The empty place in such a row is a
        // filler and is not compared.
        if (c.id == 0) continue;
        const DialogControl* box = ControlOf(dialog, c.id);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->className, "EDIT");
        EXPECT_EQ(PlaceOf(*box), c.box);
        // A box scrolls within its width, so that a narrow one takes a whole pattern.
        EXPECT_EQ(box->style, ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP);
    }
    // The same id 120 is the first genre box in the category dialogs; here it is the checkbox for
    // the fuzzy search.
    const DialogControl* fuzzy = ControlOf(dialogs[6], 120);
    ASSERT_NE(fuzzy, nullptr);
    EXPECT_EQ(fuzzy->text, Sjis("あいまい検索"));
    EXPECT_EQ(PlaceOf(*fuzzy), (Place{148, 2, 80, 14}));
    EXPECT_EQ(fuzzy->style, BS_AUTOCHECKBOX | WS_TABSTOP);
}

// The genre grids: every box of the group, in id order, with the caption of
// its word, and the irregular places of the grids.
TEST(ResourcesTest, GenreBoxesCarryTheirCaptionsInBoxOrder) {
    // 探訪 has two groups in one dialog, its genres from 120 and its prefectures from 140, so its
    // genre words may number 20 at most before the ids would run into each other. The prefectures
    // are radio buttons, the genres checkboxes.
    const struct {
        int category;
        int firstId;
        std::span<const GenreWord> words;
        unsigned kind;
    } groups[] = {
        {0, 120, GenreWords(0), BS_AUTOCHECKBOX},     {1, 120, GenreWords(1), BS_AUTOCHECKBOX},
        {2, 120, GenreWords(2), BS_AUTOCHECKBOX},     {3, 120, GenreWords(3), BS_AUTOCHECKBOX},
        {3, 140, PrefectureWords(), BS_AUTORADIOBUTTON}, {4, 120, GenreWords(4), BS_AUTOCHECKBOX},
        {5, 120, GenreWords(5), BS_AUTOCHECKBOX},
    };
    for (const auto& group : groups) {
        const DialogTemplate dialog = resources::ConditionDialog(group.category);
        for (std::size_t i = 0; i < group.words.size(); ++i) {
            // The word's index gives the id, so the word at index 2 belongs to box 122. Reordering
            // the words without the boxes, or the other way round, shows up as a wrong caption.
            const int id = group.firstId + static_cast<int>(i);
            SCOPED_TRACE(id);
            const DialogControl* box = ControlOf(dialog, id);
            ASSERT_NE(box, nullptr);
            // No conversion is needed here: the word's caption is already in the encoding of the
            // control's text.
            EXPECT_EQ(box->text, group.words[i].caption);
            EXPECT_EQ(box->style, group.kind | WS_TABSTOP) << "automatic, no group start";
        }
    }
    // The step between boxes is not always their width. In 探訪, box 140 starts at 32 and is 40
    // wide, yet 141 starts at 92, which leaves a gap of 20 units.
    const struct {
        int category;
        int id;
        Place box;
    } places[] = {
        {0, 120, {32, 40, 30, 10}},  {0, 144, {32, 73, 30, 10}},  {0, 145, {92, 73, 30, 10}},
        {0, 149, {212, 73, 30, 10}}, {1, 125, {232, 40, 40, 10}}, {1, 146, {112, 84, 40, 10}},
        {2, 148, {152, 73, 30, 10}}, {2, 149, {182, 73, 40, 10}}, {2, 150, {242, 73, 30, 10}},
        {2, 159, {32, 95, 30, 10}},  {2, 160, {62, 95, 40, 10}},  {3, 127, {242, 29, 30, 10}},
        {3, 140, {32, 40, 40, 10}},  {3, 141, {92, 40, 30, 10}},  {3, 153, {212, 51, 40, 10}},
        {3, 170, {32, 84, 40, 10}},  {3, 176, {242, 84, 30, 10}}, {3, 185, {32, 106, 40, 10}},
        {3, 187, {122, 106, 30, 10}}, {4, 136, {32, 51, 30, 10}}, {4, 143, {32, 62, 30, 10}},
        {4, 147, {152, 62, 30, 10}}, {5, 132, {32, 51, 40, 10}},  {5, 133, {72, 51, 40, 10}},
        {5, 134, {152, 51, 40, 10}}, {5, 135, {192, 51, 40, 10}},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(std::to_string(place.category) + " " + std::to_string(place.id));
        const DialogTemplate dialog = resources::ConditionDialog(place.category);
        const DialogControl* box = ControlOf(dialog, place.id);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(PlaceOf(*box), place.box);
    }
}

TEST(ResourcesTest, IndexDialogPlacesEveryBoxAsTabled) {
    const DialogTemplate dialog = resources::IndexDialog();
    EXPECT_EQ(dialog.caption, Sjis("インデックス設定"));
    EXPECT_EQ((Place{dialog.x, dialog.y, dialog.width, dialog.height}), (Place{3, 15, 343, 121}));
    // Masked, unlike the search dialogs' style: these four bits must be set, and others are left
    // open.
    EXPECT_EQ(dialog.style & (WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU),
              WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU);
    // Each category: its first box id, how many boxes, the rows' y and the first x.
    const struct {
        int firstId, boxes, x;
        std::vector<int> rows;
        const char* group;
        Place groupRect;
    } categories[] = {
        {101, 13, 12, {10, 22, 34}, "映画", {6, 2, 162, 48}},  {115, 5, 12, {60}, "音楽", {6, 52, 162, 24}},
        {121, 9, 12, {86, 98}, "書籍", {6, 78, 162, 36}},      {132, 8, 180, {10, 22}, "探訪", {173, 2, 162, 36}},
        {150, 3, 180, {48}, "料理", {174, 40, 162, 24}},       {160, 3, 180, {74}, "雑学", {174, 66, 162, 24}},
    };
    int boxTotal = 0;
    for (const auto& c : categories) {
        SCOPED_TRACE(c.group);
        for (int place = 0; place < c.boxes; ++place) {
            // 探訪 has no box 136: its later boxes are one id further on.
            const int id = c.firstId + place + (c.firstId == 132 && place >= 4 ? 1 : 0);
            const DialogControl* box = ControlOf(dialog, id);
            ASSERT_NE(box, nullptr) << id;
            // Five boxes to a row, 30 units apart. In 映画, place 7 is column 2 of row 1, so box 108
            // stands at x 12 + 60 = 72 and y 22. `rows` therefore needs an entry for every five
            // boxes begun: 13 boxes take three.
            EXPECT_EQ(PlaceOf(*box), (Place{c.x + 30 * (place % 5), c.rows[static_cast<std::size_t>(place / 5)], 30, 12}))
                << id;
            EXPECT_EQ(box->style & BS_KINDMASK, BS_AUTOCHECKBOX);
            EXPECT_NE(box->style & WS_TABSTOP, 0u);
            ++boxTotal;
        }
        auto group = std::find_if(dialog.controls.begin(), dialog.controls.end(),
                                  [&](const DialogControl& control) { return control.text == Sjis(c.group); });
        ASSERT_NE(group, dialog.controls.end());
        EXPECT_EQ(PlaceOf(*group), c.groupRect);
        // The mask takes in the tab stop too, so the frame must be a group box that the Tab key
        // passes over.
        EXPECT_EQ(group->style & (BS_KINDMASK | WS_TABSTOP), BS_GROUPBOX);
    }
    EXPECT_EQ(ControlOf(dialog, 136), nullptr);
    // ControlOf can be dereferenced directly here because the loop above has already asserted that
    // boxes 101 to 113 exist.
    EXPECT_EQ(ControlOf(dialog, 107)->text, Sjis("年"));
    EXPECT_EQ(ControlOf(dialog, 106)->text, Sjis("ｽﾀｯﾌ"));
    const DialogControl* ok = ControlOf(dialog, IDOK);
    const DialogControl* cancel = ControlOf(dialog, IDCANCEL);
    ASSERT_TRUE(ok && cancel);
    EXPECT_EQ(ok->text, "OK");
    EXPECT_EQ(cancel->text, Sjis("ｷｬﾝｾﾙ"));
    EXPECT_EQ(PlaceOf(*ok), (Place{216, 98, 54, 18}));
    EXPECT_EQ(PlaceOf(*cancel), (Place{276, 98, 54, 18}));
    // The boxes counted in the loop come to 13 + 5 + 9 + 8 + 3 + 3 = 41. With six group frames and
    // two buttons that makes 49, so a control that the table does not list fails here.
    EXPECT_EQ(dialog.controls.size(), static_cast<std::size_t>(boxTotal + 6 + 2));
}

// The guide that the help command shows: UTF-8 HTML whose first page is
// its table of contents, every link of which leads to a section of it.
TEST(ResourcesTest, HelpFileLinksLeadToItsSections) {
    QFile file(QStringLiteral(KARUNO_HELP_FILE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString html = utf8(bytes);
    // The decoder does not stop at invalid bytes but remembers them, so the error is asked for
    // only after the text has been converted to `html`.
    ASSERT_FALSE(utf8.hasError());
    EXPECT_TRUE(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("<title>KARUNOの使い方</title>")));
    EXPECT_LT(html.indexOf(QStringLiteral("目次")), html.indexOf(QStringLiteral("<hr>")))
        << "the table of contents comes first";
    // All section names are collected before any link is looked at, since the links of the
    // contents lead forward to sections further down.
    std::set<QString> anchors;
    for (const auto& match : QRegularExpression(QStringLiteral("name=\"([a-z]+)\"")).globalMatch(html))
        anchors.insert(match.captured(1));
    int links = 0;
    for (const auto& match : QRegularExpression(QStringLiteral("href=\"#([a-z]+)\"")).globalMatch(html)) {
        // EXPECT rather than ASSERT, so that one run reports every link without a section.
        EXPECT_EQ(anchors.count(match.captured(1)), 1u) << match.captured(1).toStdString();
        ++links;
    }
    // Without a minimum, a pattern that matched no link at all would let the loop above pass
    // without checking anything.
    EXPECT_GE(links, 9);
    // What the guide has to explain.
    for (const char* topic : {"1990-1995", "-1990", "1990-", "あいまい検索", "インデックスを更新しますか？",
                              "メモ", "EIGA0007.KRN", "Esc"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(topic))) << topic;
}

}  // namespace
}  // namespace karuno::testing
