// Opening a category with stale index files: the refresh question, and the
// MKINDEX dialog running the builder tick by tick until it ends or is stopped.
#include <string>

#include "collection/collection_files.h"
#include "resources/resource_ids.h"
#include "tests/support/sjis.h"
#include "tests/ui/program_fixture.h"

namespace karuno::testing {
namespace {

using namespace platform;

// One message box as the program raised it. The strings are copies, since the views passed to the
// handler need not outlive its call, and they stay Shift-JIS, so the tests compare them with
// Sjis(...) texts.
struct Asked {
    std::string text;
    std::string caption;
    unsigned flags = 0;
};

class CategoryOpenTest : public ProgramTest {
protected:
    // The stale file is written after Start, so the program meets it when a category is opened.
    // Its count line says 100 while the category lists 300 records.
    void SetUp() override {
        ProgramTest::SetUp();
        Start();
        // Built when 映画 had a single data file; it has three now.
        WriteFileBytes(IndexFilePath(dir.path(), 0, 2), "100\r\n" + std::string(100 * 2, ' '));
    }
    // The handlers capture the fixture or locals of a test; left in place, they could be called
    // after those are gone.
    void TearDown() override {
        SetMessageBoxHandler({});
        SetDialogHandler({});
        ProgramTest::TearDown();
    }
    void AnswerWith(int answer) {
        SetMessageBoxHandler([this, answer](std::string_view text, std::string_view caption, unsigned flags) {
            asked.push_back({std::string(text), std::string(caption), flags});
            return answer;
        });
    }
    // The first line of the index file, its record count. Without a line break find gives npos and
    // the whole content comes back.
    std::string IndexCountLine() const {
        const std::string bytes = ReadFileBytes(IndexFilePath(dir.path(), 0, 2));
        return bytes.substr(0, bytes.find("\r\n"));
    }
    std::vector<Asked> asked;
};

TEST_F(CategoryOpenTest, NoKeepsTheTitleScreen) {
    AnswerWith(IDNO);
    OpenCategory(0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, Sjis("インデックスを更新しますか？"));
    EXPECT_EQ(asked[0].caption, Sjis("映　画"));
    EXPECT_EQ(asked[0].flags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(View().viewMode, ViewMode::TitleMode);
    EXPECT_EQ(app->engine.curCategory, 0);
    for (WindowHandle button : app->windows.toolbarButtons) EXPECT_FALSE(IsWindowVisible(button));
    EXPECT_EQ(IndexCountLine(), "100");
}

TEST_F(CategoryOpenTest, YesRebuildsTheExistingIndexFilesThenOpens) {
    AnswerWith(IDYES);
    std::vector<std::string> progress;
    // Presses nothing, so the builder runs to its own end; one caption in the list means one
    // dialog.
    SetDialogHandler([&](WindowHandle dialog, const DialogTemplate& dialogTemplate) {
        progress.push_back(dialogTemplate.caption);
        EXPECT_TRUE(IsWindow(dialog));
    });
    OpenCategory(0);
    EXPECT_EQ(progress, std::vector<std::string>{Sjis("インデックス作成中")});
    EXPECT_EQ(View().viewMode, ViewMode::ResultMode);
    EXPECT_EQ(View().shownCount, 300);
    EXPECT_EQ(IndexCountLine(), "300");
    // Only the index file that existed is written.
    EXPECT_FALSE(FindCollectionFile(IndexFilePath(dir.path(), 0, 1)).has_value());
    // Up to date now: the next opening asks nothing.
    Command(resources::CmdBack);
    // Drops the question of the first opening, which would otherwise fail the check below.
    asked.clear();
    OpenCategory(0);
    EXPECT_TRUE(asked.empty());
}

TEST_F(CategoryOpenTest, StoppingTheBuilderStillOpensTheCategory) {
    AnswerWith(IDYES);
    // Stop is pressed as soon as the dialog is up; the count line below must then still be the old
    // one.
    SetDialogHandler([](WindowHandle dialog, const DialogTemplate&) {
        SendMessage(dialog, WM_COMMAND, resources::StopButtonId);
    });
    OpenCategory(0);
    EXPECT_EQ(View().viewMode, ViewMode::ResultMode);
    EXPECT_EQ(IndexCountLine(), "100");
}

TEST_F(CategoryOpenTest, UpToDateCategoryOpensWithoutAQuestion) {
    // A question answered No would keep the title screen, so the list view below also shows that
    // none was asked.
    AnswerWith(IDNO);
    OpenCategory(1);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(View().viewMode, ViewMode::ResultMode);
}

}  // namespace
}  // namespace karuno::testing
