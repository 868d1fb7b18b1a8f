// The find box beside the toolbar: what it narrows the list to is what
// すべてのコメントを検索 finds, with and without あいまい検索; Esc brings the
// list back as it was; a newer keystroke's search replaces an older one;
// Enter opens hit 1 with its matches marked, and F3 steps through them.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QTextBlock>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "browse/searches.h"
#include "collection/data_file_bytes.h"
#include "platform/dialogs.h"
#include "platform/inspect.h"
#include "resources/condition_layouts.h"
#include "resources/resource_ids.h"
#include "search/query.h"
#include "tests/support/fold_levels.h"
#include "tests/support/sjis.h"
#include "tests/ui/program_fixture.h"
#include "ui/record_view.h"
#include "ui/refresh_in_place.h"

namespace karuno::testing {
namespace {

using namespace platform;

struct ListShown {
    std::vector<std::pair<int, int>> hits;  // file, slot
    std::uint16_t shownCount = 0;
    std::uint16_t totalCount = 0;
    std::int16_t topRow = 0;
    std::int16_t selectedRow = 0;
    friend bool operator==(const ListShown&, const ListShown&) = default;
};

class FindBoxTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        Start();
        OpenCategory(0);
        // The keys below are sent to the box directly, but the box hands
        // Enter, Down and Esc to the main window only while it has the
        // keyboard focus, and a window that is not yet the active one has
        // none: a slow start would otherwise lose them.
        QWidget* top = WidgetOf(app->windows.main)->window();
        top->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(top));
        Settle();
    }

    QLineEdit* Box() { return qobject_cast<QLineEdit*>(WidgetOf(app->listFind.box.Box())); }

    ListShown Shown() {
        ListShown shown;
        for (int n = 1; n <= View().shownCount; ++n) shown.hits.emplace_back(Hit(n).fileNumber, Hit(n).slot);
        shown.shownCount = View().shownCount;
        shown.totalCount = View().totalCount;
        shown.topRow = View().topRow;
        shown.selectedRow = View().selectedRow;
        return shown;
    }

    // Types into the box as the user does, then lets the search end.
    void Type(const std::string& utf8) {
        TypeOnly(utf8);
        WaitForFindBoxes();
    }
    // One key press per character, as a keyboard or an input method gives it.
    void TypeOnly(const std::string& utf8) {
        for (const QChar character : QString::fromStdString(utf8)) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
            QApplication::sendEvent(Box(), &press);
        }
    }
    void Press(Qt::Key key) {
        QTest::keyClick(Box(), key);
        Settle();
    }

    // What the whole-text search shows for the same text as a query (as
    // krn grep --query finds it).
    ListShown WholeTextCommand(const std::string& utf8, bool fuzzy) {
        WholeTextQuery query{"", testing::FuzzyIf(fuzzy)};
        query.query = ParseQuery(Sjis(utf8)).query;
        EXPECT_TRUE(query.query) << utf8;
        RunWholeTextQuery(app->engine, *app, query);
        return Shown();
    }

    // The title of hit `hit`, a word that few records hold.
    std::string TitleOfHit(int hit) {
        OpenHit(hit);
        const std::string text = GetWindowText(app->windows.recordEdit);
        Key(VK_ESCAPE);
        Settle();
        const std::size_t label = 6;  // 題名：
        return Utf8(text.substr(label, text.find("\r\n") - label));
    }
};

TEST_F(FindBoxTest, NarrowsTheListAsTheWholeTextSearchAndEscBringsItBack) {
    Scroll(SB_THUMBTRACK, 40);
    Key(VK_DOWN);
    Settle();
    const std::string title = TitleOfHit(45);
    const ListShown before = Shown();

    Command(ui::CmdFind);
    ASSERT_EQ(GetFocus(), app->listFind.box.Box());
    Type(title);
    const ListShown found = Shown();
    EXPECT_GE(found.shownCount, 1);
    EXPECT_LT(found.shownCount, before.shownCount);
    EXPECT_EQ(found.selectedRow, 1);
    EXPECT_EQ(View().viewMode, ViewMode::ResultMode);

    Press(Qt::Key_Escape);
    EXPECT_EQ(Box()->text(), QString());
    EXPECT_EQ(Shown(), before);

    // The same list as the command's, plain and folded; the status line's
    // counts too.
    EXPECT_EQ(found, WholeTextCommand(title, false));
    Command(resources::CmdNewestFirst);
    Settle();
    Command(ui::CmdFind);
    QTest::mouseClick(qobject_cast<QWidget*>(WidgetOf(GetDlgItem(app->windows.main, ui::FuzzyOptionId))),
                      Qt::LeftButton, {}, QPoint(6, 6));
    // A blank inside joins the two parts as words that must both occur.
    const QString spaced = QString::fromStdString(title).insert(1, u' ');
    Type(spaced.toStdString());
    const ListShown fuzzyFound = Shown();
    EXPECT_EQ(GetFocus(), app->listFind.box.Box());
    EXPECT_GE(fuzzyFound.shownCount, found.shownCount);
    EXPECT_EQ(fuzzyFound, WholeTextCommand(spaced.toStdString(), true));
    // A comma is no sign of the query language: the list stays as it was.
    Type(",");
    EXPECT_EQ(Shown(), fuzzyFound);
    // The box takes no more than a slot holds.
    Box()->selectAll();
    Type(std::string(PatternMax + 5, 'a'));
    EXPECT_EQ(Box()->text().size(), PatternMax);
}

// The box takes the query language: a NOT of the word finds nothing, a
// phrase still open leaves the list alone, the phrase closed finds the
// record again.
TEST_F(FindBoxTest, TakesTheQueryLanguage) {
    const std::string title = TitleOfHit(5);
    Command(ui::CmdFind);
    Type(title);
    const ListShown found = Shown();
    ASSERT_GE(found.shownCount, 1);
    Type(" -" + title);
    EXPECT_EQ(View().shownCount, 0);
    Box()->selectAll();
    Type("\"" + title);
    EXPECT_EQ(View().shownCount, 0);
    Type("\"");
    EXPECT_GE(View().shownCount, 1);
    EXPECT_LE(View().shownCount, found.shownCount);

    // Enter on a text that is no query says why, at which character.
    std::vector<std::string> messages;
    SetMessageBoxHandler([&](std::string_view text, std::string_view, unsigned) {
        messages.push_back(Utf8(text));
        return IDOK;
    });
    Box()->selectAll();
    Type("ab (x)");
    ASSERT_EQ(GetFocus(), app->listFind.box.Box());
    Press(Qt::Key_Return);
    SetMessageBoxHandler({});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with("検索語の 4 文字目: かっこは使えません")) << messages[0];
    EXPECT_EQ(View().viewMode, ViewMode::ResultMode);
}

TEST_F(FindBoxTest, TheStrongOptionNarrowsAsTheStrongSearchFinds) {
    // With 強 ticked the box shows what the strong whole-text search finds.
    const std::string title = TitleOfHit(7);
    Command(ui::CmdFind);
    QTest::mouseClick(qobject_cast<QWidget*>(WidgetOf(GetDlgItem(app->windows.main, ui::StrongOptionId))),
                      Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(GetFocus(), app->listFind.box.Box());
    Type(title);
    const ListShown found = Shown();
    EXPECT_GE(found.shownCount, 1);
    WholeTextQuery query{"", FoldLevel::Strong};
    query.query = ParseQuery(Sjis(title)).query;
    RunWholeTextQuery(app->engine, *app, query);
    EXPECT_EQ(found, Shown());
}

TEST_F(FindBoxTest, TheRomajiOptionFindsTheReadingsAndMarksTheWordFound) {
    Command(ui::CmdFind);
    QTest::mouseClick(qobject_cast<QWidget*>(WidgetOf(GetDlgItem(app->windows.main, ui::RomajiOptionId))),
                      Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(GetFocus(), app->listFind.box.Box());
    Type("kurosawa");
    const ListShown found = Shown();
    EXPECT_GE(found.shownCount, 1);
    // The words the dictionary gives for it, and the romaji itself.
    EXPECT_EQ(found, WholeTextCommand("黒澤|黒沢|クロサワ|くろさわ|ｸﾛｻﾜ|ｋｕｒｏｓａｗａ|kurosawa", false));
    Press(Qt::Key_Return);
    ASSERT_EQ(View().viewMode, ViewMode::RecordMode);
    auto* edit = qobject_cast<QPlainTextEdit*>(WidgetOf(app->windows.recordEdit));
    ASSERT_NE(edit, nullptr);
    const QList<QTextEdit::ExtraSelection> marks = edit->extraSelections();
    ASSERT_GE(marks.size(), 1);
    const QString marked = marks[0].cursor.selectedText();
    EXPECT_TRUE(marked == QString::fromUtf8("黒澤") || marked == QString::fromUtf8("黒沢")) << marked.toStdString();
    // Unticked, the box is literal again: romaji: marks one word instead.
    Command(ui::CmdFind);
    QTest::mouseClick(qobject_cast<QWidget*>(WidgetOf(GetDlgItem(app->windows.main, ui::RomajiOptionId))),
                      Qt::LeftButton, {}, QPoint(6, 6));
    Box()->selectAll();
    Type("kurosawa");
    EXPECT_EQ(Shown().shownCount, 0);
    Box()->selectAll();
    Type("romaji:kurosawa");
    EXPECT_EQ(Shown(), found);
}

// Without the dictionary the program starts, ローマ字 is greyed and says why,
// and the box finds what it finds without it.
class FindBoxWithoutDictionaryTest : public ProgramTest {
protected:
    void SetUp() override {
        ::setenv("KARUNO_MIGEMO_DICT", "/nonexistent/migemo-dict", 1);
        ProgramTest::SetUp();
        Start();
        ::unsetenv("KARUNO_MIGEMO_DICT");
    }
};

TEST_F(FindBoxWithoutDictionaryTest, TheRomajiOptionIsDisabledAndNamesThePackage) {
    for (const int id : {ui::RomajiOptionId, ui::TitleRomajiOptionId}) {
        QWidget* option = WidgetOf(GetDlgItem(app->windows.main, id));
        ASSERT_NE(option, nullptr);
        EXPECT_FALSE(option->isEnabled());
        EXPECT_TRUE(option->accessibleName().contains("cmigemo-common")) << option->accessibleName().toStdString();
    }
    EXPECT_NE(app->findRomaji.problem.find("cmigemo-common"), std::string::npos);
    OpenCategory(0);
    Command(ui::CmdFind);
    QTest::keyClicks(qobject_cast<QLineEdit*>(WidgetOf(app->listFind.box.Box())), "romaji:kurosawa");
    WaitForFindBoxes();
    EXPECT_EQ(View().viewMode, ViewMode::ResultMode);
}

TEST_F(FindBoxTest, ANewerKeystrokeReplacesTheOlderSearch) {
    const std::string first = TitleOfHit(3);
    const std::string second = TitleOfHit(150);
    Command(ui::CmdFind);
    // Both typed before any result is taken: only the newer one shows.
    TypeOnly(first);
    Box()->selectAll();
    TypeOnly(second);
    WaitForFindBoxes();
    const ListShown shown = Shown();
    EXPECT_EQ(shown, WholeTextCommand(second, false));
}

// The folder read again while a search of the box is on its way: what
// that search found in the files as they were is never shown.
TEST_F(FindBoxTest, ASearchOverTheOldFilesIsNotShownAfterARefresh) {
    app->folderChanges.reset();  // the refresh below is the only one
    Command(ui::CmdFind);
    TypeOnly("\xe3\x81\xae");  // の, in most records' texts
    const unsigned request = app->listFind.search.request;
    for (int round = 0; round < 1000 && !app->listFind.search.worker->Ended(request); ++round)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(app->listFind.search.worker->Ended(request));
    // Its hits wait to be shown; data file 3 goes, and the window sees it.
    ASSERT_TRUE(std::filesystem::remove(dir.File("EIGA0003.KRN")));
    ui::RefreshInPlace(*app);
    WaitForFindBoxes();
    const ListShown shown = Shown();
    for (int hit = 1; hit <= View().shownCount; ++hit) ASSERT_NE(Hit(hit).fileNumber, 3) << "hit " << hit;
    EXPECT_EQ(shown, WholeTextCommand("\xe3\x81\xae", false));
}

// F3 past the last match starts over at the first and says so in a note
// at the match; Shift+F3 before the first goes to the last, said as well.
// Steps between two matches say nothing.
TEST_F(FindBoxTest, F3PastTheLastMatchStartsOverAndSaysSo) {
    Command(ui::CmdFind);
    Type("\xe3\x81\xae");  // の, in every record's text many times
    Press(Qt::Key_Return);
    ASSERT_EQ(View().viewMode, ViewMode::RecordMode);
    const int count = app->recordMarks;
    ASSERT_GE(count, 2);
    ASSERT_EQ(app->currentMark, 0);
    for (int k = 1; k < count; ++k) {
        QToolTip::hideText();
        Command(ui::CmdNextMatch);
        ASSERT_EQ(app->currentMark, k);
        EXPECT_FALSE(QToolTip::isVisible()) << QToolTip::text().toStdString();
    }
    const struct {
        int command;
        int mark;
        const char* note;
    } wraps[] = {
        {ui::CmdNextMatch, 0, "\xe6\x9c\x80\xe5\x88\x9d\xe3\x81\xae\xe4\xb8\x80\xe8\x87\xb4"},  // 最初の一致
        {ui::CmdPreviousMatch, count - 1, "\xe6\x9c\x80\xe5\xbe\x8c\xe3\x81\xae\xe4\xb8\x80\xe8\x87\xb4"},  // 最後の一致
    };
    for (const auto& wrap : wraps) {
        QToolTip::hideText();
        Command(wrap.command);
        EXPECT_EQ(app->currentMark, wrap.mark);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_TRUE(QToolTip::text().contains(QString::fromUtf8(wrap.note))) << QToolTip::text().toStdString();
    }
}

TEST_F(FindBoxTest, EnterOpensHitOneWithItsMatchesMarkedAndF3StepsThroughThem) {
    const std::string title = TitleOfHit(7);
    Command(ui::CmdFind);
    Type(title);
    const RecordRef first = Hit(1);
    Press(Qt::Key_Return);
    ASSERT_EQ(View().viewMode, ViewMode::RecordMode);
    EXPECT_EQ(View().currentHit, 1);
    EXPECT_EQ(Hit(View().currentHit).slot, first.slot);
    EXPECT_EQ(GetFocus(), app->windows.memoEdit);

    auto* edit = qobject_cast<QPlainTextEdit*>(WidgetOf(app->windows.recordEdit));
    ASSERT_NE(edit, nullptr);
    const QList<QTextEdit::ExtraSelection> marks = edit->extraSelections();
    ASSERT_GE(marks.size(), 1);
    EXPECT_EQ(marks[0].cursor.selectedText(), QString::fromStdString(title));
    EXPECT_EQ(app->currentMark, 0);
    Command(ui::CmdNextMatch);
    EXPECT_EQ(app->currentMark, marks.size() > 1 ? 1 : 0);
    Command(ui::CmdPreviousMatch);
    Command(ui::CmdPreviousMatch);
    EXPECT_EQ(app->currentMark, static_cast<int>(marks.size()) - 1);

    // A memo typed, then more typed into the box: the memo is stored before
    // the list changes.
    TypeMemo(Sjis("見た"));
    Command(ui::CmdFind);
    Type("x");
    EXPECT_EQ(View().viewMode, ViewMode::ResultMode);
    EXPECT_EQ(StoredMemo(0, first.fileNumber, first.slot), Sjis("見た"));

    // So it is when Esc in the box brings the earlier list back.
    OpenHit(1);
    const RecordRef again = Hit(1);
    TypeMemo(Sjis("二度目"));
    Command(ui::CmdFind);
    Press(Qt::Key_Escape);
    EXPECT_EQ(View().viewMode, ViewMode::ResultMode);
    EXPECT_EQ(StoredMemo(0, again.fileNumber, again.slot), Sjis("二度目"));
}

// A word far down a long record: the record opens scrolled to it.
TEST_F(FindBoxTest, TheFirstMatchIsScrolledIntoView) {
    std::vector<std::string> records;
    for (int slot = 0; slot < 100; ++slot) {
        std::vector<std::string> lines(13, "x");
        lines[0] = "film" + std::to_string(slot);
        for (int line = 0; line < 200; ++line) lines.push_back("comment line " + std::to_string(line));
        if (slot == 40) lines.push_back("the word QZXJ at the end");
        records.push_back(datafile::RecordText(lines));
    }
    ASSERT_TRUE(datafile::WriteDataFile(dir.File("EIGA0000.KRN"), records));

    Command(ui::CmdFind);
    Type("QZXJ");
    ASSERT_EQ(View().shownCount, 1);
    Press(Qt::Key_Return);
    ASSERT_EQ(View().viewMode, ViewMode::RecordMode);
    Settle();
    auto* edit = qobject_cast<QPlainTextEdit*>(WidgetOf(app->windows.recordEdit));
    ASSERT_NE(edit, nullptr);
    EXPECT_GT(edit->verticalScrollBar()->value(), 0);
    const QList<QTextEdit::ExtraSelection> marks = edit->extraSelections();
    ASSERT_EQ(marks.size(), 1);
    EXPECT_TRUE(edit->viewport()->rect().contains(edit->cursorRect(marks[0].cursor)));
}

// The condition search clears its slots when it ends; the record view
// still marks the title box's word in the title line.
TEST_F(FindBoxTest, TheConditionSearchesWordIsMarkedInItsFieldLine) {
    const std::string title = TitleOfHit(12);
    SetDialogHandler([&](WindowHandle dialog, const DialogTemplate&) {
        SetDlgItemText(dialog, resources::PatternBoxId, Sjis(title));  // the first box: 題名
        SendMessage(dialog, WM_COMMAND, resources::SearchButtonId);
    });
    Command(resources::CmdSearch);
    SetDialogHandler({});
    Settle();
    ASSERT_GE(View().shownCount, 1);
    OpenHit(1);
    auto* edit = qobject_cast<QPlainTextEdit*>(WidgetOf(app->windows.recordEdit));
    ASSERT_NE(edit, nullptr);
    const QList<QTextEdit::ExtraSelection> marks = edit->extraSelections();
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks[0].cursor.selectedText(), QString::fromStdString(title));
    EXPECT_EQ(marks[0].cursor.block().blockNumber(), 0);

    // A list of everything marks nothing.
    Command(resources::CmdNewestFirst);
    OpenHit(1);
    EXPECT_TRUE(edit->extraSelections().isEmpty());
}

TEST_F(FindBoxTest, FindsARecordByTheWordsOfItsMemo) {
    OpenHit(5);
    TypeMemo("qwertymemo");
    Key(VK_ESCAPE);
    const RecordRef withMemo = Hit(5);
    Type("qwerty");
    ASSERT_EQ(View().shownCount, 1) << "the one record whose memo holds the word";
    EXPECT_EQ(Hit(1).fileNumber, withMemo.fileNumber);
    EXPECT_EQ(Hit(1).slot, withMemo.slot);
}

// What the status line says while typing: why the text is no query yet,
// and what 強 would find where nothing is found.
TEST_F(FindBoxTest, TheStatusLineSaysWhyNothingShows) {
    OpenHit(5);
    TypeMemo(Sjis("ギターソロ"));
    Key(VK_ESCAPE);
    Command(ui::CmdFind);
    Type("ぎたーそろ");
    EXPECT_EQ(View().shownCount, 0);
    EXPECT_EQ(app->listFind.note, Sjis("強 で 1件"));
    Box()->clear();
    Command(ui::CmdFind);
    Type("ロック (");
    EXPECT_TRUE(app->listFind.note.starts_with(Sjis("検索語の 5 文字目: かっこは使えません"))) << Utf8(app->listFind.note);
    Press(Qt::Key_Backspace);
    WaitForFindBoxes();
    EXPECT_EQ(app->listFind.note, "") << "a query again: nothing to say";
}

}  // namespace
}  // namespace karuno::testing
