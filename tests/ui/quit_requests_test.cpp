// The real program on an X server of its own, a memo typed into the record
// on screen, and then the request to end from outside: each of the signals
// that end a session, and the desktop session's logout. The memo is in the
// memo file afterwards and the program took its normal end (exit code 0,
// not killed by the signal).
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>

#include <csignal>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/ui/session_manager.h"
#include "tests/ui/x_session.h"
#include "tools/generator/collection_generator.h"

namespace karuno::testing {
namespace {

constexpr const char* MainTitle = "KARUNO for Windows";
constexpr unsigned KeyReturn = 0xFF0D;

// The program beside a one-file 映画 collection in a folder of its own.
class RunningProgram {
public:
    ~RunningProgram() {
        if (process.state() == QProcess::NotRunning) return;
        process.kill();
        process.waitForFinished(WaitMilliseconds);
    }
    // Starts the program, opens hit 1 and types `memo` into its memo box.
    void StartAndTypeMemo(const std::string& memo) {
        const std::string program = dir.File("karuno");
        std::filesystem::copy_file(ProgramBuilt(), program);
        generator::GeneratorOptions options;
        options.files[0] = {0};
        std::string error;
        ASSERT_TRUE(generator::GenerateCollection(dir.path(), options, error)) << error;
        ASSERT_TRUE(x.Ready()) << "Xvfb did not start";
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
        x.Type(memo);
        x.Sync();
        // Qt reads the X events on a thread of its own: the keys get a
        // moment to reach the memo box before the request to end does.
        QThread::msleep(500);
    }
    void ExpectNormalEndWithMemo(const std::string& memo) {
        ASSERT_TRUE(process.waitForFinished(WaitMilliseconds));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        const std::string memoFile = dir.File("EIGAMEMO.KRN");
        ASSERT_TRUE(std::filesystem::exists(memoFile));
        EXPECT_NE(ReadFileBytes(memoFile).find(memo), std::string::npos);
    }

    TempDir dir;
    XServer x;
    QProcess process;
};

TEST(QuitRequestsTest, EachSignalStoresTheMemoBeingTypedAndEndsNormally) {
    struct QuitSignal {
        int number;
        const char* memo;
    };
    for (const QuitSignal& quit : {QuitSignal{SIGTERM, "sigterm-test"}, QuitSignal{SIGHUP, "sighup-test"},
                                   QuitSignal{SIGINT, "sigint-test"}}) {
        SCOPED_TRACE(quit.memo);
        RunningProgram program;
        program.StartAndTypeMemo(quit.memo);
        ::kill(static_cast<pid_t>(program.process.processId()), quit.number);
        program.ExpectNormalEndWithMemo(quit.memo);
    }
}

TEST(QuitRequestsTest, LogoutStoresTheMemoBeingTypedAndEndsNormally) {
    SessionManager session;
    ASSERT_FALSE(session.Address().empty()) << "no session manager";
    // The program finds the session manager as on a desktop; the empty
    // authority file keeps the user's own out of the test.
    RunningProgram program;
    const std::string authority = program.dir.File("ICEauthority");
    WriteFileBytes(authority, "");
    qputenv("SESSION_MANAGER", QByteArray::fromStdString(session.Address()));
    qputenv("ICEAUTHORITY", QByteArray::fromStdString(authority));
    program.StartAndTypeMemo("logout-test");
    ASSERT_TRUE(session.WaitForClient());
    session.EndSession();
    program.ExpectNormalEndWithMemo("logout-test");
    EXPECT_TRUE(session.saveDone);
}

}  // namespace
}  // namespace karuno::testing
