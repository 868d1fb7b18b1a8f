// The title screen's find box: a word in two categories shows its hit count
// on both buttons, opening one shows its hits, Esc brings the counts back.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <string>

#include "platform/inspect.h"
#include "resources/resource_ids.h"
#include "search/query.h"
#include "search/whole_text_search.h"
#include "tests/support/sjis.h"
#include "tests/ui/program_fixture.h"
#include "views/category_caption.h"

namespace karuno::testing {
namespace {

using namespace platform;

struct Counted final : HitSink {
    bool Add(const FoundRecord&) override {
        ++count;
        return true;
    }
    int count = 0;
};

class TitleFindTest : public ProgramTest {
protected:
    QLineEdit* Box() { return qobject_cast<QLineEdit*>(WidgetOf(app->titleFind.box.Box())); }
    void Type(const std::string& utf8) {
        for (const QChar character : QString::fromStdString(utf8)) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
            QApplication::sendEvent(Box(), &press);
        }
        WaitForFindBoxes();
    }
    int Found(int category, const std::string& utf8) {
        const CollectionListing listing(app->engine.collection.dataDir);
        Counted counted;
        WholeTextQuery query{"", FoldLevel::Stripped};
        query.query = ParseQuery(Sjis(utf8)).query;
        SearchWholeText(app->engine.collection, listing, category, query, counted);
        return counted.count;
    }
    std::string Caption(int category) { return GetWindowText(app->windows.categoryButtons[category]); }
};

TEST_F(TitleFindTest, EachButtonCountsItsHitsAndOpensThem) {
    Start();
    // A word of both 映画 and 音楽, but not of every record of either.
    std::string word;
    for (const char* candidate : {"ロック", "の", "ー", "a", "e", "1"}) {
        const int film = Found(0, candidate);
        const int music = Found(1, candidate);
        if (film > 0 && music > 0 && film < 300 && music < 100) {
            word = candidate;
            break;
        }
    }
    ASSERT_FALSE(word.empty());
    const int film = Found(0, word);
    const int music = Found(1, word);

    Command(ui::CmdFind);
    ASSERT_TRUE(app->titleFind.box.HasFocus());
    Type(word);
    EXPECT_EQ(Caption(0), CategoryButtonCaption(0, film));
    EXPECT_EQ(Caption(1), CategoryButtonCaption(1, music));
    EXPECT_EQ(Caption(4), CategoryButtonCaption(4, 0));

    // The category opens on its hits, already searched.
    Command(Categories[1].buttonId);
    Settle();
    EXPECT_EQ(View().viewMode, ViewMode::ResultMode);
    EXPECT_EQ(View().shownCount, music);
    Command(resources::CmdBack);
    Settle();
    EXPECT_EQ(View().viewMode, ViewMode::TitleMode);
    EXPECT_TRUE(IsWindowVisible(app->titleFind.box.Box()));
    EXPECT_EQ(Caption(1), CategoryButtonCaption(1, music));

    // Esc in the box: the collection's counts again.
    Command(ui::CmdFind);
    EXPECT_TRUE(app->titleFind.box.HasFocus());
    QTest::keyClick(Box(), Qt::Key_Escape);
    Settle();
    EXPECT_EQ(Box()->text(), QString());
    EXPECT_EQ(Caption(0), CategoryButtonCaption(0, 300));
    EXPECT_EQ(Caption(1), CategoryButtonCaption(1, 100));
}

// The category opened from the title screen's box shows its query and its
// options in the list's box, so that what the list shows is what the box
// says; Esc there brings back the whole category.
TEST_F(TitleFindTest, TheListsBoxTakesTheQueryAndItsOptions) {
    Start();
    Command(ui::CmdFind);
    SendMessage(GetDlgItem(app->windows.main, ui::TitleStrongOptionId), BM_SETCHECK, BST_CHECKED);
    Type("ロック");
    Command(Categories[1].buttonId);
    Settle();
    ASSERT_EQ(View().viewMode, ViewMode::ResultMode);
    EXPECT_EQ(app->listFind.box.Text(), Sjis("ロック"));
    EXPECT_TRUE(app->listFind.box.Checked(ui::StrongOptionId));
    EXPECT_FALSE(app->listFind.box.Checked(ui::FuzzyOptionId));
    app->listFind.box.Focus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    Settle();
    EXPECT_EQ(app->listFind.box.Text(), "");
    EXPECT_EQ(View().shownCount, 100) << "the whole category again";
}

}  // namespace
}  // namespace karuno::testing
