// The program and two krn processes store memos into one category's memo
// file at the same time: every memo is there afterwards.
#include <QProcess>

#include <chrono>
#include <thread>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "collection/change_history.h"
#include "collection/memo_store.h"
#include "resources/resource_ids.h"
#include "ui/main_window.h"
#include "tests/ui/program_fixture.h"

namespace karuno::testing {
namespace {

using namespace platform;

constexpr int Cook = 4;
constexpr int DataFiles = 15;
constexpr int Writers = 3;  // the program takes every third record, each krn one of the others

std::string KrnBuilt() { return KRN_BINARY; }

std::string Serial(int file, int slot) {
    char serial[24];
    std::snprintf(serial, sizeof serial, "%02d%02d", file, slot);
    return serial;
}

std::string MemoOf(int writer, int file, int slot) { return "w" + std::to_string(writer) + " " + Serial(file, slot); }

TEST_F(ProgramTest, TheProgramAndTwoKrnProcessesStoringAtOnceLoseNoMemo) {
    generator::GeneratorOptions options;
    options.seed = 3;
    for (int n = 0; n < DataFiles; ++n) options.files[Cook].push_back(n);
    Start(options);

    // Each krn writer is a shell running krn memo once per record of its own.
    std::map<std::string, std::string> expected;  // serial -> memo
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int writer = 1; writer < Writers; ++writer) {
        const std::string script = dir.File("writer" + std::to_string(writer) + ".sh");
        std::ofstream out(script);
        out << "set -e\n";
        for (int file = 0; file < DataFiles; ++file) {
            for (int slot = 0; slot < SlotsPerFile; ++slot) {
                if ((file * SlotsPerFile + slot) % Writers != writer) continue;
                out << "'" << KrnBuilt() << "' memo '" << dir.path() << "' COOK " << Serial(file, slot) << " '"
                    << MemoOf(writer, file, slot) << "'\n";
                expected[Serial(file, slot)] = MemoOf(writer, file, slot);
            }
        }
        out.close();
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start("sh", {QString::fromStdString(script)});
        ASSERT_TRUE(process->waitForStarted());
        writers.push_back(std::move(process));
    }
    const std::size_t krnMemos = expected.size();

    // Meanwhile the program opens each of its records from the list, types
    // a memo, and goes back, which stores it.
    OpenCategory(Cook);
    ASSERT_EQ(View().shownCount, DataFiles * SlotsPerFile);
    int programMemos = 0;
    int whileBothRan = 0;  // program memos stored while both krn writers ran
    for (int hit = 1; hit <= View().shownCount; ++hit) {
        const RecordRef ref = Hit(hit);
        if ((ref.fileNumber * SlotsPerFile + ref.slot) % Writers != 0) continue;
        OpenHit(hit);
        TypeMemo(MemoOf(0, ref.fileNumber, ref.slot));
        expected[Serial(ref.fileNumber, ref.slot)] = MemoOf(0, ref.fileNumber, ref.slot);
        Command(resources::CmdBack);
        ++programMemos;
        bool bothRun = true;
        for (auto& process : writers) bothRun = bothRun && process->state() == QProcess::Running;
        whileBothRan += bothRun ? 1 : 0;
    }
    for (auto& process : writers) {
        if (process->state() != QProcess::NotRunning) {
            ASSERT_TRUE(process->waitForFinished(600000));
        }
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0) << "a krn memo failed";
    }

    std::size_t missing = 0;
    for (const auto& [serial, memo] : expected) {
        const int file = std::stoi(serial.substr(0, 2));
        const int slot = std::stoi(serial.substr(2));
        if (StoredMemo(Cook, file, slot) != memo) ++missing;
    }
    EXPECT_EQ(missing, 0u);
    std::printf("two writers: %zu memos by krn, %d by the program (%d of them while both krn writers ran), %zu missing\n",
                krnMemos, programMemos, whileBothRan, missing);
}

// Waits up to `limit` for `done`, letting the message loop run (and so
// the window's folder timer).
template <typename Done>
bool WaitFor(Done done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
        DispatchPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// The program on two data files of COOK, with the history in the test's
// folder, showing the first record of the list.
class FollowingTest : public ProgramTest {
protected:
    RecordRef OpenFirstRecord() {
        ::setenv("XDG_STATE_HOME", dir.File("state").c_str(), 1);
        generator::GeneratorOptions options;
        options.seed = 3;
        options.files[Cook] = {0, 1};
        Start(options);
        OpenCategory(Cook);
        OpenHit(1);
        return Hit(1);
    }
};

// A memo stored by krn shows in the open record within a second; a memo
// being typed is kept, and the one krn stored meanwhile is in the history.
TEST_F(FollowingTest, TheOpenRecordFollowsAMemoKrnStores) {
    const RecordRef ref = OpenFirstRecord();
    const auto krnMemo = [&](const char* memo) {
        return QProcess::execute(QString::fromStdString(KrnBuilt()),
                                 {"memo", QString::fromStdString(dir.path()), "COOK",
                                  QString::fromStdString(Serial(ref.fileNumber, ref.slot)), memo});
    };
    const auto shown = [&] { return GetWindowText(app->windows.memoEdit); };
    ASSERT_EQ(krnMemo("from krn"), 0);
    EXPECT_TRUE(WaitFor([&] { return shown() == "from krn"; }, std::chrono::milliseconds(1500))) << shown();

    TypeMemo("typing");
    ASSERT_EQ(krnMemo("second"), 0);
    WaitFor([] { return false; }, std::chrono::milliseconds(1000));
    EXPECT_EQ(shown(), "typing");
    Command(resources::CmdBack);  // stores what was typed
    EXPECT_EQ(StoredMemo(Cook, ref.fileNumber, ref.slot), "typing");
    std::string problem;
    const std::vector<HistoryEntry> history = ReadHistory(dir.path(), problem);
    ASSERT_FALSE(history.empty()) << problem;
    EXPECT_EQ(history.back().text, "second");  // what the typed memo replaced
}

// A record krn changes shows in the open record, and a data file krn adds
// in the title button's count, within a second.
TEST_F(FollowingTest, TheWindowFollowsDataFilesKrnWrites) {
    const RecordRef ref = OpenFirstRecord();
    const auto krn = [&](const std::string& args, const std::string& input) {
        return QProcess::execute("sh", {"-c", QString::fromStdString("printf '" + input + "' | '" + KrnBuilt() + "' " + args)});
    };
    ASSERT_EQ(krn("edit '" + dir.path() + "' COOK " + Serial(ref.fileNumber, ref.slot) + " -", "NEWTITLE\\n\\n\\n---\\n"), 0);
    EXPECT_TRUE(WaitFor([&] { return GetWindowText(app->windows.recordEdit).find("NEWTITLE") != std::string::npos; },
                        std::chrono::milliseconds(1500)))
        << GetWindowText(app->windows.recordEdit);

    Command(resources::CmdBack);
    Command(resources::CmdBack);
    const auto caption = [&] { return GetWindowText(app->windows.categoryButtons[Cook]); };
    ASSERT_NE(caption().find(" 200"), std::string::npos) << caption();
    std::string records;
    for (int k = 0; k < 101; ++k) records += "R" + std::to_string(k) + "\\n\\n\\n---\\n";
    ASSERT_EQ(krn("add '" + dir.path() + "' COOK -", records), 0);  // two new data files
    EXPECT_TRUE(WaitFor([&] { return caption().find(" 200") == std::string::npos; }, std::chrono::milliseconds(1500)))
        << caption();
    // Opened again, the category lists the new records too.
    OpenCategory(Cook);
    EXPECT_EQ(View().shownCount, 301);
    Command(resources::CmdBack);

    // A sync tool's conflict copy is named on the title screen, and no more once it is gone.
    EXPECT_EQ(app->conflictNote, "");
    const std::string copy = dir.File("COOKMEMO.sync-conflict-20260101-120000-ABCDEFG.KRN");
    WriteFileBytes(copy, std::string(MemoMapSize, '\xFF'));
    EXPECT_TRUE(WaitFor([&] { return app->conflictNote.find(" 1 ") != std::string::npos; },
                        std::chrono::milliseconds(1500)));
    std::filesystem::remove(copy);
    EXPECT_TRUE(WaitFor([&] { return app->conflictNote.empty(); }, std::chrono::milliseconds(1500)));
}

// A data file krn adds goes into the open list at once: the same record
// stays selected on the same row of the window; a record krn empties
// while it is shown gives way to the list, the row where it was selected.
TEST_F(FollowingTest, TheOpenListIsFilledAgainInPlace) {
    OpenFirstRecord();
    Command(resources::CmdBack);
    const auto krn = [&](const std::string& args, const std::string& input) {
        return QProcess::execute("sh", {"-c", QString::fromStdString("printf '" + input + "' | '" + KrnBuilt() + "' " + args)});
    };
    for (int k = 0; k < 40; ++k) Key(VK_DOWN);
    const ViewState before = View();
    ASSERT_GT(before.topRow, 0);
    const RecordRef selected = Hit(before.selectedRow);
    std::string records;
    for (int k = 0; k < 101; ++k) records += "R" + std::to_string(k) + "\\n\\n\\n---\\n";
    ASSERT_EQ(krn("add '" + dir.path() + "' COOK -", records), 0);  // two new data files, listed first
    ASSERT_TRUE(WaitFor([&] { return View().shownCount == 301; }, std::chrono::milliseconds(1500))) << View().shownCount;
    EXPECT_EQ(View().viewMode, ViewMode::ResultMode);
    EXPECT_EQ(Hit(View().selectedRow).fileNumber, selected.fileNumber);
    EXPECT_EQ(Hit(View().selectedRow).slot, selected.slot);
    EXPECT_EQ(View().selectedRow, before.selectedRow + 101);
    EXPECT_EQ(View().selectedRow - View().topRow, before.selectedRow - before.topRow);

    const int row = View().selectedRow;
    OpenHit(row);
    ASSERT_EQ(krn("rm '" + dir.path() + "' COOK " + Serial(selected.fileNumber, selected.slot), ""), 0);
    ASSERT_TRUE(WaitFor([&] { return View().viewMode == ViewMode::ResultMode; }, std::chrono::milliseconds(1500)));
    EXPECT_EQ(View().shownCount, 300);
    EXPECT_EQ(View().selectedRow, row);
}

// The title screen's merge of a sync tool's memo copy: the memo only the
// copy holds is taken at once; of two different memos the user chooses,
// and あとで leaves the copy in place until that is done.
TEST_F(FollowingTest, TheTitleScreenMergesAMemoCopyAsTheUserChooses) {
    OpenFirstRecord();
    Command(resources::CmdBack);
    Command(resources::CmdBack);
    const RecordRef onlyInCopy{0, 5}, different{1, 7};
    const auto store = [&](RecordRef ref, const char* memo) {
        MemoStore memos;
        LoadMemoMap(memos, app->engine.collection, Cook);
        LoadMemoBlock(memos, ref.fileNumber);
        SaveMemo(memos, *app, ref, memo, true);
    };
    store(onlyInCopy, "only in the copy");
    store(different, "the copy's");
    const std::string copy = dir.File("COOKMEMO.sync-conflict-20260101-120000-ABCDEFG.KRN");
    std::filesystem::copy_file(MemoFile(Cook), copy);
    store(onlyInCopy, "");
    store(different, "the memo file's");
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(app->windows.mergeButton); }, std::chrono::milliseconds(1500)));

    struct Step {
        int answer;
        const char* differentAfter;
        bool copyLeft;
    };
    for (const Step step : {Step{IDCANCEL, "the memo file's", true}, Step{resources::MemoChoiceTakeId, "the copy's", false}}) {
        std::vector<std::string> shown;
        SetDialogHandler([&](WindowHandle dialog, const DialogTemplate&) {
            shown.push_back(GetDlgItemText(dialog, resources::MemoChoiceOursId) + " / " +
                            GetDlgItemText(dialog, resources::MemoChoiceTheirsId));
            SendMessage(dialog, WM_COMMAND, static_cast<WordParam>(step.answer));
        });
        SetMessageBoxHandler([](std::string_view, std::string_view, unsigned) { return IDOK; });
        Command(resources::CmdMergeConflicts);
        SetDialogHandler({});
        SetMessageBoxHandler({});
        EXPECT_EQ(shown, std::vector<std::string>{"the memo file's / the copy's"});
        EXPECT_EQ(StoredMemo(Cook, onlyInCopy.fileNumber, onlyInCopy.slot), "only in the copy");
        EXPECT_EQ(StoredMemo(Cook, different.fileNumber, different.slot), step.differentAfter);
        EXPECT_EQ(std::filesystem::exists(copy), step.copyLeft);
    }
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(app->windows.mergeButton); }, std::chrono::milliseconds(1500)));
}

// Ctrl+Z outside a text box takes back the memo changes of the run, the
// last first; in the memo box it is the box's own undo.
TEST_F(FollowingTest, CtrlZTakesBackTheLastMemoChangesOfTheRun) {
    const RecordRef ref = OpenFirstRecord();
    TypeMemo("one");
    Command(resources::CmdBack);  // stored
    OpenHit(1);
    TypeMemo("two");  // typed, not yet stored
    SetFocus(app->windows.recordEdit);
    const struct {
        const char* after;
    } steps[] = {{"one"}, {""}, {""}};  // nothing left to take back: nothing changes
    for (const auto& step : steps) {
        Command(ui::CmdUndo);
        EXPECT_EQ(GetWindowText(app->windows.memoEdit), step.after);
        EXPECT_EQ(StoredMemo(Cook, ref.fileNumber, ref.slot).value_or(""), step.after);
    }
    TypeMemo("three");
    SetFocus(app->windows.memoEdit);
    Command(ui::CmdUndo);  // the box's own: nothing stored, nothing taken back
    EXPECT_EQ(StoredMemo(Cook, ref.fileNumber, ref.slot).value_or(""), "");
}

}  // namespace
}  // namespace karuno::testing
