// The program and two krn processes store memos into one category's memo
// file at the same time: every memo is there afterwards.
#include <QProcess>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "resources/resource_ids.h"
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

}  // namespace
}  // namespace karuno::testing
