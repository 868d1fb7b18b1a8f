// The record view's copy command, the menu's greying by mode, and records
// that cannot be read.
#include <QApplication>
#include <QAbstractButton>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolTip>

#include <filesystem>

#include "collection/collection_files.h"
#include "platform/inspect.h"
#include "tests/support/temp_dir.h"
#include "resources/resource_ids.h"
#include "tests/support/sjis.h"
#include "tests/ui/program_fixture.h"
#include "tests/ui/surface_grab.h"

namespace karuno::testing {
namespace {

using namespace platform;

TEST_F(ProgramTest, CopyPutsTheSelectionOnTheClipboardAndClearsIt) {
    Start();
    OpenCategory(0);
    OpenHit(1);
    const std::string text = GetWindowText(app->windows.recordEdit);
    ASSERT_EQ(text.substr(0, 6), Sjis("題名："));
    SendMessage(app->windows.recordEdit, EM_SETSEL, 0, MakeLong(0, 6));
    Command(resources::CmdCopy);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "題名：");
    const auto selection = SendMessage(app->windows.recordEdit, EM_GETSEL);
    EXPECT_EQ(LowWord(selection), HighWord(selection));
}

// Whether item `position` of the menu bar is greyed, leaving it as it was.
bool Greyed(MenuHandle menu, int position) {
    const int before = EnableMenuItem(menu, position, MF_BYPOSITION | MF_GRAYED);
    EnableMenuItem(menu, position, MF_BYPOSITION | static_cast<unsigned>(before));
    return before == static_cast<int>(MF_GRAYED);
}

TEST_F(ProgramTest, MenuGreysWhatTheModeCannotUse) {
    Start();
    struct Expected {
        const char* mode;
        bool greyed[7];
    };
    const auto check = [&](const Expected& expected) {
        SCOPED_TRACE(expected.mode);
        for (int position = 0; position < 7; ++position)
            EXPECT_EQ(Greyed(app->windows.menu, position), expected.greyed[position]) << position;
    };
    check({"title", {true, true, true, true, true, false, false}});
    OpenCategory(0);
    check({"list", {false, false, false, false, true, false, false}});
    OpenHit(1);
    check({"record", {false, false, false, false, false, false, false}});
    Command(resources::CmdBack);
    Command(resources::CmdBack);
    Settle();
    check({"title again", {true, true, true, true, true, false, false}});
}

TEST_F(ProgramTest, HitWhoseDataFileVanishedShowsEmptyRowAndRecord) {
    Start();
    OpenCategory(0);  // newest first: the first hits are in data file 3
    CloseDataFile(app->engine.openData);
    std::filesystem::remove(DataFilePath(dir.path(), 0, 3));
    app->FullRepaint();
    Settle();
    OpenHit(1);
    EXPECT_EQ(View().viewMode, ViewMode::RecordMode);
    EXPECT_EQ(GetWindowText(app->windows.recordEdit), "");
    // Hits of the files still there read as before.
    Command(resources::CmdBack);
    OpenHit(101);
    EXPECT_EQ(GetWindowText(app->windows.recordEdit).substr(0, 6), Sjis("題名："));
}

TEST_F(ProgramTest, EndMarkOfAShortenedListIsNeverOpened) {
    // Data file 3 went missing before the list was filled: the list keeps
    // the count of the start and ends early with the end mark.
    Start();
    std::filesystem::remove(DataFilePath(dir.path(), 0, 3));
    OpenCategory(0);
    ASSERT_EQ(View().shownCount, 300);
    OpenHit(201);
    EXPECT_EQ(View().viewMode, ViewMode::ResultMode);
    OpenHit(200);
    ASSERT_EQ(View().viewMode, ViewMode::RecordMode);
    TypeMemo(Sjis("最後"));
    Command(resources::CmdNext);
    EXPECT_EQ(View().currentHit, 200);
    EXPECT_FALSE(FindCollectionFile(MemoFile(0)).has_value());
    Command(resources::CmdBack);
    const RecordRef last = Hit(200);
    EXPECT_EQ(StoredMemo(0, last.fileNumber, last.slot), Sjis("最後"));
}

// Input the memo box refuses leaves the memo unmodified, so that leaving
// the record writes nothing.
TEST_F(ProgramTest, RefusedMemoInputDoesNotMarkTheMemoModified) {
    struct Case {
        const char* name;
        int clientWidth;
        std::string stored;  // the memo the record has; "" for none
        QString entered;
    } cases[] = {
        {"an emoji", 800, "", QStringLiteral("\U0001F600")},
        {"a character past 58 bytes", 800, std::string(58, 'm'), QStringLiteral("x")},
        {"a character past the box's width", 300, std::string(40, 'W'), QStringLiteral("W")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(FixtureCollection(), c.clientWidth);
        OpenCategory(0);
        OpenHit(2);
        auto* line = qobject_cast<QLineEdit*>(WidgetOf(app->windows.memoEdit));
        ASSERT_NE(line, nullptr);
        auto enter = [&](const QString& text) {
            line->setFocus();
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(line, &commit);
        };
        if (!c.stored.empty()) {
            // What the box takes of the memo: all of it, or what its width shows.
            enter(QString::fromStdString(c.stored));
            ASSERT_NE(SendMessage(app->windows.memoEdit, EM_GETMODIFY), 0);
            Command(resources::CmdPrev);
            Command(resources::CmdNext);
        }
        const std::string shown = GetWindowText(app->windows.memoEdit);
        const std::optional<std::string> path = FindCollectionFile(MemoFile(0));
        const std::string before = path ? ReadFileBytes(*path) : "";

        enter(c.entered);
        EXPECT_EQ(GetWindowText(app->windows.memoEdit), shown) << "the input was refused";
        EXPECT_EQ(SendMessage(app->windows.memoEdit, EM_GETMODIFY), 0);
        Command(resources::CmdBack);
        EXPECT_EQ(FindCollectionFile(MemoFile(0)).has_value(), path.has_value());
        if (path) {
            EXPECT_EQ(ReadFileBytes(*path), before);
        }
        TearDown();
        if (path) std::filesystem::remove(*path);
        SetUp();
    }
}

// What the memo box cuts at its 58 bytes is never cut silently, however
// it came in: typed key by key, or committed at once by an input method
// (after its preedit or without one). The box keeps what fits and a note
// under it names the limit.
TEST_F(ProgramTest, MemoInputCutAtTheLimitSaysSoHoweverItCameIn) {
    enum class Way { Typed, Committed, CommittedAfterPreedit };
    const QString entered = QStringLiteral("ありがとうございました");
    Start(FixtureCollection(), 1000);
    OpenCategory(0);
    OpenHit(2);
    auto* line = qobject_cast<QLineEdit*>(WidgetOf(app->windows.memoEdit));
    ASSERT_NE(line, nullptr);
    const QString room = QString(25, QChar(u'\u3042'));  // あ x 25: 50 of the 58 bytes
    for (const Way way : {Way::Typed, Way::Committed, Way::CommittedAfterPreedit}) {
        SCOPED_TRACE(static_cast<int>(way));
        SetWindowText(app->windows.memoEdit, Sjis(room.toStdString()));
        line->setFocus();
        line->end(false);
        QToolTip::hideText();
        if (way == Way::Typed) {
            for (const QChar character : entered) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
                QApplication::sendEvent(line, &press);
            }
        } else {
            if (way == Way::CommittedAfterPreedit) {
                QInputMethodEvent preedit(entered, {});
                QApplication::sendEvent(line, &preedit);
            }
            QInputMethodEvent commit;
            commit.setCommitString(entered);
            QApplication::sendEvent(line, &commit);
            // The key that committed (Enter, Space) is let go after the commit.
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(line, &release);
        }
        EXPECT_EQ(line->text(), room + QStringLiteral("ありがと"));
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("58"))) << QToolTip::text().toStdString();
    }
}

TEST_F(ProgramTest, KeysReachTheMainWindowAfterAToolbarClick) {
    Start();
    OpenCategory(0);
    QWidget* top = TopLevelWidget("KARUNO for Windows");
    ASSERT_NE(top, nullptr);
    // GI_ALL: the list again, oldest first.
    QAbstractButton* button = ButtonAt(top, app->windows.main, Rect{128, 0, 192, 32});
    ASSERT_NE(button, nullptr);
    PressButton(button);
    ReleaseButton(button);
    Settle();
    EXPECT_EQ(Hit(1).fileNumber, 0);  // the click ran its command
    EXPECT_EQ(GetFocus(), app->windows.main);
}

}  // namespace
}  // namespace karuno::testing
