// The record dialog of 記録 as the user fills it: a new record into the
// first free slot, a change of one box that leaves every other byte of
// the record alone, the records the dialog refuses (and the text it keeps
// then), a record another program changed meanwhile, 元に戻す of record
// changes and the earlier versions of a record.
#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "collection/change_history.h"
#include "collection/data_file_bytes.h"
#include "collection/data_file_writer.h"
#include "collection/memo_store.h"
#include "platform/inspect.h"
#include "resources/resource_ids.h"
#include "tests/support/sjis.h"
#include "tests/ui/program_fixture.h"
#include "ui/main_window.h"
#include "ui/menu_state.h"

namespace karuno::testing {
namespace {

using namespace platform;
namespace ids = karuno::resources;

constexpr int Eiga = 0;
constexpr int YearLine = 6;
constexpr int GenreLine = 2;

int FieldBox(int line) { return ids::RecordFieldBaseId + line; }

QLineEdit* LineBox(WindowHandle dialog, int id) { return qobject_cast<QLineEdit*>(WidgetOf(GetDlgItem(dialog, id))); }

// What the input method commits into a box, as a Japanese user's IME does.
void Commit(WindowHandle dialog, int id, const QString& text) {
    QLineEdit* box = LineBox(dialog, id);
    ASSERT_NE(box, nullptr) << id;
    box->setFocus();
    QInputMethodEvent preedit(text, {});
    QApplication::sendEvent(box, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(box, &commit);
}

void TypeKeys(WindowHandle dialog, int id, const QString& text) {
    QLineEdit* box = LineBox(dialog, id);
    ASSERT_NE(box, nullptr) << id;
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(box, &press);
    }
}

class RecordDialogTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ::setenv("XDG_STATE_HOME", dir.File("state").c_str(), 1);
        Start();
        SetMessageBoxHandler([this](std::string_view text, std::string_view, unsigned) {
            messages.emplace_back(text);
            return IDOK;
        });
    }
    void TearDown() override {
        SetDialogHandler({});
        SetMessageBoxHandler({});
        ProgramTest::TearDown();
    }
    // Runs `command` with `user` acting in the dialog it opens (and in the
    // next dialog with `then`).
    void WithDialog(int command, const std::function<void(WindowHandle)>& user) {
        SetDialogHandler([&](WindowHandle dialog, const DialogTemplate&) { user(dialog); });
        Command(command);
        SetDialogHandler({});
    }
    std::string Record(RecordRef ref) {
        std::string problem;
        return ReadRecordText(dir.path(), Eiga, ref, problem).value_or("unreadable: " + problem);
    }
    std::string ShownText() { return GetWindowText(app->windows.recordEdit); }

    std::vector<std::string> messages;
};

// Ctrl+N: the boxes' text, ticked genre words and the comment become one
// record in the first free slot (here a new data file after the last);
// the list shows it selected at once, the title button counts it.
TEST_F(RecordDialogTest, NewRecordGoesIntoTheFirstFreeSlotAndShowsInTheList) {
    OpenCategory(Eiga);
    const int before = View().shownCount;
    WithDialog(ids::CmdNewRecord, [&](WindowHandle dialog) {
        Commit(dialog, FieldBox(0), QStringLiteral("千と千尋の神隠し😀"));  // no code page 932 form: refused
        SetDlgItemText(dialog, FieldBox(3), Sjis("宮崎駿"));
        TypeKeys(dialog, FieldBox(YearLine), QStringLiteral("20a01"));  // the number box takes no letter
        CheckDlgButton(dialog, ids::RecordGenreBaseId + 0, BST_CHECKED);   // 人間
        CheckDlgButton(dialog, ids::RecordGenreBaseId + 26, BST_CHECKED);  // アニメ
        SetDlgItemText(dialog, ids::RecordGenreOthersId, Sjis("冒険"));
        SetDlgItemText(dialog, ids::RecordCommentId, Sjis("湯屋の話。\r\n二度目も良い。"));
        SendMessage(dialog, WM_COMMAND, IDOK);
    });
    EXPECT_TRUE(messages.empty()) << Utf8(messages.front());
    const RecordRef placed{4, 0};  // files 0, 1 and 3 are full
    EXPECT_EQ(Record(placed), datafile::RecordText({Sjis("千と千尋の神隠し"), "", Sjis("人間・アニメ・冒険"),
                                                    Sjis("宮崎駿"), "", "", "2001", "", "", "", "", "", "",
                                                    Sjis("湯屋の話。"), Sjis("二度目も良い。")}));
    EXPECT_EQ(View().viewMode, ViewMode::ResultMode);
    EXPECT_EQ(View().shownCount, before + 1);
    ASSERT_GE(View().selectedRow, 1);
    EXPECT_EQ(Hit(View().selectedRow).fileNumber, placed.fileNumber);
    EXPECT_EQ(Hit(View().selectedRow).slot, placed.slot);
    EXPECT_NE(Utf8(GetWindowText(app->windows.categoryButtons[Eiga])).find(std::to_string(before + 1)),
              std::string::npos);
}

// A category without a data file gets its first one, and its list the
// record; the next record takes the free slot after it.
TEST_F(RecordDialogTest, FirstRecordOfACategoryWithoutDataFiles) {
    constexpr int Cook = 4;
    OpenCategory(Cook);
    ASSERT_EQ(View().shownCount, 0);
    WithDialog(ids::CmdNewRecord, [&](WindowHandle dialog) {
        SetDlgItemText(dialog, FieldBox(0), Sjis("肉じゃが"));
        CheckDlgButton(dialog, ids::RecordGenreBaseId + 2, BST_CHECKED);  // 肉
        SendMessage(dialog, WM_COMMAND, IDOK);
    });
    std::string problem;
    EXPECT_EQ(ReadRecordText(dir.path(), Cook, {0, 0}, problem),
              datafile::RecordText({Sjis("肉じゃが"), Sjis("肉"), ""}));
    EXPECT_EQ(View().shownCount, 1);
    EXPECT_EQ(View().selectedRow, 1);
    // The next one takes the free slot after it in that file.
    WithDialog(ids::CmdNewRecord, [&](WindowHandle dialog) {
        SetDlgItemText(dialog, FieldBox(0), Sjis("豚汁"));
        SendMessage(dialog, WM_COMMAND, IDOK);
    });
    EXPECT_EQ(ReadRecordText(dir.path(), Cook, {0, 1}, problem), datafile::RecordText({Sjis("豚汁"), "", ""}));
    EXPECT_EQ(View().shownCount, 2);
    EXPECT_EQ(Hit(View().selectedRow).slot, 1);
    EXPECT_TRUE(messages.empty());
}

// F2 in record mode: only the year line changes on the disk, the genre
// line keeps its own separators, the comment its lines; the record view
// shows the new year at once. 元に戻す brings the old record back, then
// finds nothing more to take back.
TEST_F(RecordDialogTest, ChangeKeepsEveryOtherByteAndUndoBringsTheOldRecordBack) {
    OpenCategory(Eiga);
    OpenHit(1);
    const RecordRef ref = Hit(1);
    const std::string before = Record(ref);
    WithDialog(ids::CmdEditRecord, [&](WindowHandle dialog) {
        SetDlgItemText(dialog, FieldBox(YearLine), "1234");
        SendMessage(dialog, WM_COMMAND, IDOK);
    });
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < before.size();) {
        const std::size_t end = before.find("\r\n", at);
        lines.push_back(before.substr(at, end - at));
        at = end + 2;
    }
    lines[YearLine] = "1234";
    std::string after;
    for (const std::string& line : lines) after += line + "\r\n";
    EXPECT_EQ(Record(ref), after);
    EXPECT_EQ(View().viewMode, ViewMode::RecordMode);
    EXPECT_NE(ShownText().find("1234"), std::string::npos);

    SetFocus(app->windows.memoEdit);  // nothing typed there: Ctrl+Z is the program's
    Command(ui::CmdUndo);
    EXPECT_EQ(Record(ref), before);
    EXPECT_EQ(ShownText().find("1234"), std::string::npos);
    Command(ui::CmdUndo);
    EXPECT_EQ(Record(ref), before);
    EXPECT_TRUE(messages.empty());
}

// What the dialog refuses: the message says why, nothing is written, and
// the user's text is still in the dialog to be mended.
TEST_F(RecordDialogTest, RecordsOutsideTheFormAreRefusedAndTheTextStays) {
    const std::string longComment(WindowSize, 'x');
    const struct {
        const char* what;
        bool newRecord;
        int box;
        std::string text;
        const char* says;
    } cases[] = {
        {"a field line that would end the record", false, FieldBox(0), "---x", "「題名」の行が --- で始まって"},
        {"a comment line that would end it", false, ids::RecordCommentId, "ok\r\n--- no", "コメントの 2 行目"},
        {"a record too long for a data file", false, ids::RecordCommentId, longComment, "レコードが長すぎます"},
        {"a new record of nothing", true, FieldBox(0), "", "レコードが空です"},
    };
    OpenCategory(Eiga);
    const RecordRef ref = Hit(1);
    const std::string before = Record(ref);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        std::string kept;
        WithDialog(c.newRecord ? ids::CmdNewRecord : ids::CmdEditRecord, [&](WindowHandle dialog) {
            SetDlgItemText(dialog, c.box, c.text);
            SendMessage(dialog, WM_COMMAND, IDOK);
            kept = GetDlgItemText(dialog, c.box);
            SendMessage(dialog, WM_COMMAND, IDCANCEL);
        });
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(Utf8(messages[0]).find(c.says), std::string::npos) << Utf8(messages[0]);
        EXPECT_EQ(kept, c.text);
        EXPECT_EQ(Record(ref), before);
        EXPECT_FALSE(std::filesystem::exists(DataFilePath(dir.path(), Eiga, 4)));
        EXPECT_TRUE(app->undoable.empty());
    }
}

// Another program changes the record while the dialog is open: OK says
// so and stores nothing; the user's text stays, and a second OK stores it
// over that change, which the history keeps (and 元に戻す brings back).
TEST_F(RecordDialogTest, RecordChangedMeanwhileIsToldAndASecondOkStoresOverIt) {
    OpenCategory(Eiga);
    const RecordRef ref = Hit(1);
    const std::string before = Record(ref);
    std::string others = before;
    others.replace(0, others.find("\r\n"), "krn");
    WithDialog(ids::CmdEditRecord, [&](WindowHandle dialog) {
        ASSERT_TRUE(PutRecord(dir.path(), Eiga, ref, before, others).written);
        SetDlgItemText(dialog, FieldBox(0), "mine");
        SendMessage(dialog, WM_COMMAND, IDOK);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(Utf8(messages[0]).find("ほかのプログラム"), std::string::npos);
        EXPECT_EQ(Record(ref), others);
        EXPECT_EQ(GetDlgItemText(dialog, FieldBox(0)), "mine");
        SendMessage(dialog, WM_COMMAND, IDOK);
    });
    std::string mine = before;
    mine.replace(0, mine.find("\r\n"), "mine");
    EXPECT_EQ(Record(ref), mine);
    Command(ui::CmdUndo);
    EXPECT_EQ(Record(ref), others);
}

// A record written by Ctrl+N is taken back by 元に戻す: its slot is empty
// again and the list no longer holds it.
TEST_F(RecordDialogTest, UndoOfANewRecordEmptiesItsSlot) {
    OpenCategory(Eiga);
    const int before = View().shownCount;
    WithDialog(ids::CmdNewRecord, [&](WindowHandle dialog) {
        SetDlgItemText(dialog, FieldBox(0), "new");
        SendMessage(dialog, WM_COMMAND, IDOK);
    });
    ASSERT_EQ(View().shownCount, before + 1);
    Command(ui::CmdUndo);
    EXPECT_TRUE(datafile::IsEmptyRecord(Record({4, 0})));
    EXPECT_EQ(View().shownCount, before);
    for (int hit = 1; hit <= View().shownCount; ++hit) EXPECT_NE(Hit(hit).fileNumber, 4) << hit;
}

// A slot emptied by a writer that left its memo there: the new record put
// into it keeps the memo, and the user is told, the record named.
TEST_F(RecordDialogTest, ANewRecordInASlotWithAMemoLeftThereSaysItTakesIt) {
    const RecordRef ref{3, 5};  // in the last data file: a free slot there comes first
    MemoStore memos;
    LoadMemoMap(memos, app->engine.collection, Eiga);
    LoadMemoBlock(memos, ref.fileNumber);
    SaveMemo(memos, *app, ref, "left behind", true);
    ASSERT_TRUE(PutRecord(dir.path(), Eiga, ref, Record(ref), datafile::EmptyRecordText(Eiga)).written);
    OpenCategory(Eiga);
    WithDialog(ids::CmdNewRecord, [&](WindowHandle dialog) {
        SetDlgItemText(dialog, FieldBox(0), "new");
        SendMessage(dialog, WM_COMMAND, IDOK);
    });
    EXPECT_TRUE(Record(ref).starts_with("new\r\n")) << Record(ref);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(Utf8(messages[0]), "新しいレコード EIGA 0305 は、その場所に残っていたメモを引き継ぎました。\r\nleft behind");
    EXPECT_EQ(StoredMemo(Eiga, ref.fileNumber, ref.slot), "left behind");
}

// 以前の版 lists what the history keeps of the record, newest first, and
// shows the one chosen; この版に戻す brings it back, and 元に戻す that in turn.
TEST_F(RecordDialogTest, EarlierVersionsAreListedShownAndBroughtBack) {
    OpenCategory(Eiga);
    OpenHit(1);
    const RecordRef ref = Hit(1);
    const std::string first = Record(ref);
    for (const char* year : {"1111", "2222"}) {
        WithDialog(ids::CmdEditRecord, [&](WindowHandle dialog) {
            SetDlgItemText(dialog, FieldBox(YearLine), year);
            SendMessage(dialog, WM_COMMAND, IDOK);
        });
    }
    const std::string latest = Record(ref);
    WithDialog(ids::CmdEarlierVersions, [&](WindowHandle dialog) {
        // Newest first: the record with 1111, then the first one.
        EXPECT_NE(GetDlgItemText(dialog, ids::VersionTextId).find("1111"), std::string::npos);
        ASSERT_TRUE(GetDlgItem(dialog, ids::VersionBaseId + 1));
        EXPECT_FALSE(GetDlgItem(dialog, ids::VersionBaseId + 2));
        CheckDlgButton(dialog, ids::VersionBaseId, BST_UNCHECKED);
        CheckDlgButton(dialog, ids::VersionBaseId + 1, BST_CHECKED);
        SendMessage(dialog, WM_COMMAND, ids::VersionBaseId + 1);
        EXPECT_EQ(GetDlgItemText(dialog, ids::VersionTextId).find("1111"), std::string::npos);
        SendMessage(dialog, WM_COMMAND, ids::RestoreVersionId);
    });
    EXPECT_EQ(Record(ref), first);
    EXPECT_EQ(ShownText().find("2222"), std::string::npos);
    SetFocus(app->windows.recordEdit);
    Command(ui::CmdUndo);
    EXPECT_EQ(Record(ref), latest);
    EXPECT_TRUE(messages.empty());
}

TEST_F(RecordDialogTest, RecordMenuIsGreyOnlyOnTheTitleScreen) {
    const auto greyed = [&] {
        const int before = EnableMenuItem(app->windows.menu, ui::RecordMenuPosition, MF_BYPOSITION | MF_GRAYED);
        EnableMenuItem(app->windows.menu, ui::RecordMenuPosition, MF_BYPOSITION | static_cast<unsigned>(before));
        return before == static_cast<int>(MF_GRAYED);
    };
    Settle();
    EXPECT_TRUE(greyed());
    Command(ids::CmdNewRecord);  // no category open: nothing to write into
    EXPECT_EQ(View().viewMode, ViewMode::TitleMode);
    OpenCategory(Eiga);
    EXPECT_FALSE(greyed());
    OpenHit(1);
    EXPECT_FALSE(greyed());
}

}  // namespace
}  // namespace karuno::testing
