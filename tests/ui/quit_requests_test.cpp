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

#include "tests/ui/program_on_x.h"
#include "tests/ui/session_manager.h"

namespace karuno::testing {
namespace {

// The program beside a one-file 映画 collection in a folder of its own.
class RunningProgram : public ProgramOnX {
public:
    // Starts the program, opens hit 1 and types `memo` into its memo box.
    void StartAndTypeMemo(const std::string& memo) {
        ASSERT_NO_FATAL_FAILURE(Start(OneFilmFile()));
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
        ASSERT_NO_FATAL_FAILURE(program.StartAndTypeMemo(quit.memo));
        ::kill(static_cast<pid_t>(program.process.processId()), quit.number);
        program.ExpectNormalEndWithMemo(quit.memo);
    }
}

// Ctrl+Q, typed in the memo box, ends the program as its close box does.
TEST(QuitRequestsTest, CtrlQStoresTheMemoBeingTypedAndEndsNormally) {
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(program.StartAndTypeMemo("ctrl-q-test"));
    program.x.Key(KeyQ, {KeyControl});
    program.x.Sync();
    program.ExpectNormalEndWithMemo("ctrl-q-test");
}

// A request that comes while a modal dialog or a message box is up ends
// the program all the same, through the same normal end.
TEST(QuitRequestsTest, ASignalEndsTheProgramAlsoWithADialogOrAMessageBoxUp) {
    const struct {
        const char* what;
        char menuKey;       // of 検索 (Alt+G)
        bool confirmEmpty;  // Enter in the empty dialog: the message box that says so
        const char* title;  // of the window up when the signal comes
    } cases[] = {
        {"whole-comment dialog", 'a', false, "すべてのコメントを検索"},
        {"message box", 's', true, "KarWin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunningProgram program;
        ASSERT_NO_FATAL_FAILURE(program.StartAndTypeMemo("dialog-test"));
        XServer& x = program.x;
        x.Key('g', {KeyAlt});
        x.Key(static_cast<unsigned>(c.menuKey));
        if (c.confirmEmpty) {
            const xcb_window_t dialog = x.WaitForWindow("条件設定（映画）");
            ASSERT_NE(dialog, 0u);
            ASSERT_TRUE(x.WaitForFocus(dialog));
            x.Key(KeyReturn);
        }
        ASSERT_NE(x.WaitForWindow(c.title), 0u);
        ::kill(static_cast<pid_t>(program.process.processId()), SIGTERM);
        program.ExpectNormalEndWithMemo("dialog-test");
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
    ASSERT_NO_FATAL_FAILURE(program.StartAndTypeMemo("logout-test"));
    ASSERT_TRUE(session.WaitForClient());
    session.EndSession();
    program.ExpectNormalEndWithMemo("logout-test");
    EXPECT_TRUE(session.saveDone);
}

}  // namespace
}  // namespace karuno::testing
