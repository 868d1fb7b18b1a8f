// The real program on an X server of its own, a memo typed into the record
// on screen, and then the request to end from outside: each of the signals
// that end a session. The memo is in the memo file afterwards and the
// program took its normal end (exit code 0, not killed by the signal).
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>

#include <csignal>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/ui/x_session.h"
#include "tools/generator/collection_generator.h"

namespace karuno::testing {
namespace {

constexpr const char* MainTitle = "KARUNO for Windows";
constexpr unsigned KeyReturn = 0xFF0D;

struct QuitSignal {
    int number;
    const char* memo;
};

TEST(QuitRequestsTest, EachSignalStoresTheMemoBeingTypedAndEndsNormally) {
    const QuitSignal quitSignals[] = {{SIGTERM, "sigterm-test"}, {SIGHUP, "sighup-test"}, {SIGINT, "sigint-test"}};
    for (const QuitSignal& quit : quitSignals) {
        SCOPED_TRACE(quit.memo);
        TempDir dir;
        const std::string program = dir.File("karuno");
        std::filesystem::copy_file(ProgramBuilt(), program);
        generator::GeneratorOptions options;
        options.files[0] = {0};
        std::string error;
        ASSERT_TRUE(generator::GenerateCollection(dir.path(), options, error)) << error;

        XServer x;
        ASSERT_TRUE(x.Ready()) << "Xvfb did not start";
        QProcess process;
        x.Start(process, program);
        ASSERT_TRUE(process.waitForStarted(WaitMilliseconds));
        const xcb_window_t main = x.WaitForWindow(MainTitle);
        ASSERT_NE(main, 0u) << process.readAllStandardError().toStdString();
        ASSERT_TRUE(x.WaitForFocus(main));

        x.Key(KeyReturn);  // 映画, from the first category button
        x.Key(KeyReturn);  // hit 1 of the list
        // The memo box runs along the bottom of the window in record mode.
        const ScreenRect window = x.Geometry(main);
        x.Click(window.x + window.width - 20, window.y + window.height - 6);
        x.Type(quit.memo);
        x.Sync();
        // Qt reads the X events on a thread of its own: the keys get a
        // moment to reach the memo box before the signal does.
        QThread::msleep(500);

        ::kill(static_cast<pid_t>(process.processId()), quit.number);
        ASSERT_TRUE(process.waitForFinished(WaitMilliseconds));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        const std::string memoFile = dir.File("EIGAMEMO.KRN");
        ASSERT_TRUE(std::filesystem::exists(memoFile));
        EXPECT_NE(ReadFileBytes(memoFile).find(quit.memo), std::string::npos);
    }
}

}  // namespace
}  // namespace karuno::testing
