// The INDEX dialog from the menu: its boxes show the index files present,
// "OK" runs the builder on the plan of the ticked boxes, "ｷｬﾝｾﾙ" changes
// nothing. Boxes and buttons are clicked as the user clicks them.
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "indexing/index_selection.h"
#include "resources/resource_ids.h"
#include "tests/collection/collection_fixtures.h"
#include "tests/support/sjis.h"
#include "tests/ui/program_fixture.h"
#include "tests/ui/surface_grab.h"

namespace karuno::testing {
namespace {

using namespace platform;

class IndexDialogTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        Start();
    }

    // Runs CmdIndex; `use` acts on the INDEX dialog once it is up. The
    // builder's dialog that may follow runs to its end.
    void RunIndexCommand(const std::function<void(WindowHandle dialog)>& use) {
        builderRuns = 0;
        SetDialogHandler([&](WindowHandle dialog, const DialogTemplate& dialogTemplate) {
            if (dialogTemplate.caption == Sjis("インデックス設定"))
                use(dialog);
            else
                ++builderRuns;
        });
        Command(resources::CmdIndex);
        SetDialogHandler({});
        Settle();
    }

    static void Click(WindowHandle dialog, int id) { EXPECT_TRUE(ClickDialogButton(dialog, id)) << id; }

    static std::set<int> TickedBoxes(WindowHandle dialog) {
        std::set<int> ticked;
        for (const IndexBox& box : IndexBoxes())
            if (IsDlgButtonChecked(dialog, box.id) == BST_CHECKED) ticked.insert(box.id);
        return ticked;
    }

    // The collection's files by name, with their contents.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            files[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
        return files;
    }
    std::set<std::string> IndexFileNames() const {
        std::set<std::string> names;
        for (const auto& [name, bytes] : Files())
            if (name.find("IDX") != std::string::npos) names.insert(name);
        return names;
    }

    int builderRuns = 0;
};

TEST_F(IndexDialogTest, TickingOnlyTheIdOfFilmsBuildsItAndTheYear) {
    ASSERT_EQ(View().viewMode, ViewMode::TitleMode) << "reachable from the title screen";
    std::set<int> tickedAtStart = {0};
    RunIndexCommand([&](WindowHandle dialog) {
        tickedAtStart = TickedBoxes(dialog);
        Click(dialog, 113);  // 映画 "ID"
        Click(dialog, IDOK);
    });
    EXPECT_TRUE(tickedAtStart.empty()) << "no index files: every box unticked";
    EXPECT_EQ(builderRuns, 1);
    EXPECT_EQ(IndexFileNames(), (std::set<std::string>{"EIGAIDX7.KRN", "EIGAIDXD.KRN"}));
    EXPECT_EQ(ReadFileBytes(dir.File("EIGAIDXD.KRN")).substr(0, 5), "300\r\n");

    // The next opening shows the two files ticked.
    RunIndexCommand([&](WindowHandle dialog) {
        tickedAtStart = TickedBoxes(dialog);
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(tickedAtStart, (std::set<int>{107, 113}));
}

TEST_F(IndexDialogTest, UntickingAWholeCategoryDeletesItsFilesAndKeepsTheOthers) {
    for (const char* name : {"EIGAIDX1.KRN", "EIGAIDX7.KRN", "EIGAIDXD.KRN", "MUS_IDX2.KRN", "MUS_IDX4.KRN"})
        WriteFileBytes(dir.File(name), "0\r\n");
    const std::string music2 = ReadFileBytes(dir.File("MUS_IDX2.KRN"));
    std::set<int> tickedAtStart;
    RunIndexCommand([&](WindowHandle dialog) {
        tickedAtStart = TickedBoxes(dialog);
        for (int id : {101, 107, 113}) Click(dialog, id);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(tickedAtStart, (std::set<int>{101, 107, 113, 116, 118}));
    EXPECT_EQ(IndexFileNames(), (std::set<std::string>{"MUS_IDX2.KRN", "MUS_IDX4.KRN"}));
    // A chosen file that exists is left as it is, even out of date.
    EXPECT_EQ(ReadFileBytes(dir.File("MUS_IDX2.KRN")), music2);
}

TEST_F(IndexDialogTest, CancelAndEscChangeNoFile) {
    // Up to date (its count and a line for each record): no refresh question.
    std::string current = "300\r\n";
    for (int r = 0; r < 300; ++r) current += "\r\n";
    WriteFileBytes(dir.File("EIGAIDX1.KRN"), current);
    Collection built = CollectionIn(dir.path());
    VouchForIndexFiles(built, 0);
    OpenCategory(0);  // the dialog opens in the list too
    const auto before = Files();
    for (const bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc" : "ｷｬﾝｾﾙ");
        RunIndexCommand([&](WindowHandle dialog) {
            Click(dialog, 101);
            Click(dialog, 150);
            if (esc)
                PressKey(dialog, Qt::Key_Escape);
            else
                Click(dialog, IDCANCEL);
        });
        EXPECT_EQ(builderRuns, 0);
        EXPECT_EQ(Files(), before);
        EXPECT_EQ(app->indexPlan, IndexPlan{}) << "the plan stays cleared";
    }
}

}  // namespace
}  // namespace karuno::testing
