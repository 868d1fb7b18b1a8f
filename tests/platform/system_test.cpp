// The program's own path and the single running copy.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <filesystem>

#include "tests/platform/fixture.h"

namespace karuno::platform::testing {
namespace {

// Checks the path of the running program and the rule that a second start hands over to the copy
// already serving the same key. The handover tests start the probe as a real second process while
// this one keeps its message queue running, since the server answers from here. The probe's exit
// code tells whether a copy answered, and the server's callback shows what reached the first copy.
// Environment variables carry the runtime folder and the activation token, so the tests set and
// unset them around their checks.
TEST(ProgramPathTest, IsTheRunningExecutable) {
    std::string path = ProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(std::filesystem::path(path).is_absolute());
    EXPECT_EQ(std::filesystem::path(path).filename(), "test_platform");
}

TEST(SingleInstanceKeyTest, DiffersByCollectionFolderAndIsABusName) {
    EXPECT_EQ(SingleInstanceKey("/a/karuno/"), SingleInstanceKey("/a/karuno/"));
    EXPECT_NE(SingleInstanceKey("/a/karuno/"), SingleInstanceKey("/b/karuno/"));
    EXPECT_TRUE(SingleInstanceKey("/a/").starts_with("io.github.karuno.Collection.c")) << SingleInstanceKey("/a/");
}

// A session bus of the test's own, for this process and the probes it
// starts: the session bus is where a running copy is found.
class SessionBus {
public:
    SessionBus() {
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000)) return;
        address_ = daemon_.readLine().trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_);
    }
    ~SessionBus() {
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000)) daemon_.kill();
    }
    bool Ready() const { return !address_.isEmpty(); }

private:
    QProcess daemon_;
    QByteArray address_;
};

// One bus for the whole test program: Qt connects to the session bus once.
SessionBus& TestBus() {
    static SessionBus bus;
    return bus;
}

// Runs the probe (a second start) while this process keeps serving.
int SecondStart(const std::string& key, const QString& activationToken = {}) {
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Values inherited from the desktop session are removed, so the probe sees a token only when
    // the test passes one.
    environment.remove("XDG_ACTIVATION_TOKEN");
    environment.remove("DESKTOP_STARTUP_ID");
    if (!activationToken.isEmpty()) environment.insert("XDG_ACTIVATION_TOKEN", activationToken);
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(SINGLE_INSTANCE_PROBE), {QString::fromStdString(key)});
    // The probe itself exits with 0, 2 or 3, so -1 cannot be taken for one of its answers.
    if (!probe.waitForStarted(5000)) return -1;
    QElapsedTimer clock;
    clock.start();
    // The server lives in this process, so waiting must not block it. Each turn runs the queue,
    // then gives the probe up to 10 ms, for at most 10 seconds.
    while (probe.state() != QProcess::NotRunning && clock.elapsed() < 10000) {
        DispatchPendingMessages();
        probe.waitForFinished(10);
    }
    return probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
}

TEST_F(PlatformTest, ASecondStartFindsTheFirstAsksItToComeForwardAndEndsWithZero) {
    if (!TestBus().Ready()) GTEST_SKIP() << "no dbus-daemon";
    std::string key = SingleInstanceKey(ProgramPath() + "-test-" + std::to_string(QCoreApplication::applicationPid()));
    EXPECT_EQ(SecondStart(key), 3) << "no copy runs yet";
    int raised = 0;
    {
        SingleInstanceServer server(key, [&] { ++raised; });
        ASSERT_TRUE(server.IsListening());
        EXPECT_EQ(SecondStart(key), 0);
        EXPECT_EQ(raised, 1);
    }
    EXPECT_EQ(SecondStart(key), 3) << "the first copy ended";
}

// The second start's permission to take the focus goes to the first copy,
// where Qt's Wayland platform uses it for xdg-activation.
TEST_F(PlatformTest, ASecondStartHandsOnItsActivationToken) {
    if (!TestBus().Ready()) GTEST_SKIP() << "no dbus-daemon";
    std::string key = SingleInstanceKey(ProgramPath() + "-token-" + std::to_string(QCoreApplication::applicationPid()));
    qunsetenv("XDG_ACTIVATION_TOKEN");
    QByteArray seen;
    SingleInstanceServer server(key, [&] { seen = qgetenv("XDG_ACTIVATION_TOKEN"); });
    ASSERT_TRUE(server.IsListening());
    EXPECT_EQ(SecondStart(key, "kwin-1234_TIME5678"), 0);
    EXPECT_EQ(seen, "kwin-1234_TIME5678");
    qunsetenv("XDG_ACTIVATION_TOKEN");
    EXPECT_EQ(SecondStart(key, "two words"), 0) << "a token that is no single word is not passed";
    EXPECT_EQ(seen, "");
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

}  // namespace
}  // namespace karuno::platform::testing
